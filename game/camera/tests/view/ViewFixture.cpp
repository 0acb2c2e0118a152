/*
 * Sets up and tears down what the view tests share, and gives them helpers for regions and keys.
 * The helpers fill the box and key maps that the fixture's own region contents and input source
 * answer from. Teardown begins with the view manager, ahead of the creatures and regions its views
 * work with.
 */
#include "game/camera/tests/view/ViewFixture.h"

#include "vykInput/common/CommonInput.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/CreatureBehavior.h"

namespace viewtest {

ViewFixture::ViewFixture()
{
    behaviors->Register("flythrough_camera", vyk::CreateBehaviorOf<RecordingFly>);
    new CreatureFactory(vyk::String::FromText("flythrough_camera"), nullptr, nullptr,
                        vyk::String::FromText("flythrough_camera"), nullptr, vyk::String(), vyk::String(), {}, nullptr,
                        {});
    vyk::RegionManager::Create();
    CamView::ResetOverlayCount();
    CamViewManager::Create();
}

ViewFixture::~ViewFixture()
{
    CamViewManager::Destroy();
    tick->DeleteScheduledCreatures();
    tick->ClearAllCreatures();
    vyk::RegionManager::Instance()->Shutdown();
    vyk::RegionManager::Destroy();
    RemoveAllCreatureFactories();
    Input::Destroy();
    vyk::RenderDevice::SetInstance(nullptr);
}

RegionDBase* ViewFixture::AddRegion(const char* name, const Vec3& low, const Vec3& high)
{
    auto* region = new RegionDBase;
    region->SetName(vyk::String::FromText(name));
    region->space = CommonSpaceManager::Common();
    vyk::RegionManager::Instance()->Register(region->Name(), region);
    contents.boxes[region] = {low, high};
    return region;
}

void ViewFixture::WireKeys(CamView& view)
{
    // Channel numbers match on both sides, so tests can name a view's keys by 0 to 8.
    for (int32_t channel = 0; channel < 9; ++channel)
        view.DebugInput()->SetDigital(channel, &keys, channel);
}

void ViewFixture::Press(std::initializer_list<int32_t> channels, int32_t state)
{
    // Each call replaces the whole key state, so Press({}) releases everything.
    keys.digital.clear();
    for (int32_t channel : channels)
        keys.digital[channel] = state;
    vyk::ChannelSource::UpdateAll();
}

} // namespace viewtest
