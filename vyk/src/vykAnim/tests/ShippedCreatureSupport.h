#pragma once

// A creature's script and reels as the game ships them in the repository's data folder, compiled by the
// real compiler and played on a shipped model (the box creature's unless a test picks another) through its
// model instance, as an entity plays it.

#include "vykAnim/anim/Anim.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/SystemTestSupport.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/Model.h"
#include "vykSys/math/Matrix.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ModelSource.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shippedtest {

// A file of the repository's data folder.
inline std::string GameFile(const std::string& path)
{
    return ScratchFolder::Read(std::string(VYK_DATA_DIR "/") + path);
}

class ShippedCreatureTest : public systemtest::SystemTest {
protected:
    static constexpr float kFrame = 1.0f / 30.0f;

    void SetUp() override
    {
        SystemTest::SetUp();
        vyk::RenderDevice::SetInstance(&device);
        system->SetAnimationCompiler(vyk::Anim::Compile);
        system->SetAnimationReader(vyk::Anim::ReadStandard);
        UseModel("boxcreature");
    }
    // The model the next Make plays on: the skeleton of the shipped model of the name.
    void UseModel(const std::string& name)
    {
        vyk::RefCountPtr<vyk::EditModel> source =
            ReadModelSource(GameFile("resources/models/" + name + "/" + name + ".chn"), name + ".chn");
        ASSERT_TRUE(source) << name;
        model = vyk::RefCountPtr<vyk::Model>(
            new vyk::AnimModel(reeltest::S(name.c_str()), nullptr, source->skeleton, nullptr, nullptr));
    }
    void TearDown() override
    {
        creature.reset();
        animation = vyk::RefCountPtr<vyk::Animation>();
        model = vyk::RefCountPtr<vyk::Model>();
        vyk::RenderDevice::SetInstance(nullptr);
        SystemTest::TearDown();
    }

    // The animation named name, compiled from the script (a name below assets/etypes, without its
    // extension) over the reels in their order, and an instance of it on the model. The script compiles
    // without a message.
    void Make(const char* script, const std::vector<std::string>& reelNames, const char* name)
    {
        LogCapture log;
        File(vyk::kResourceAnimationScript, script) = GameFile(std::string("assets/etypes/") + script + ".aniscr");
        vyk::AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
        for (const std::string& reel : reelNames) {
            File(vyk::kResourceAnimation, reel.c_str()) = GameFile("resources/animations/" + reel + "/" + reel + ".anc");
            reels.Add(system->LoadReel(reeltest::S(reel.c_str())));
            ASSERT_TRUE(reels[reels.Count() - 1]) << reel;
        }
        animation = system->GetAnimation(reels, model->GetSkeleton(), vyk::String::FromText(script),
                                         reeltest::S(name), nullptr);
        ASSERT_TRUE(animation) << log.All();
        EXPECT_EQ(log.All(), "");
        creature.reset(new vyk::AnimModelInst(vyk::Matrix(), model.Get(), animation.Get()));
        instance = creature->GetAnimationInst();
        ASSERT_NE(instance, nullptr);
    }
    // The game clock and the world matrix after a frame's steps, as an entity runs its creature.
    void EndFrame()
    {
        system->Update(kFrame);
        instance->SetWorldMatrix(nullptr);
    }
    const vyk::SkeletonJoint& Joint(int32_t i) { return model->GetSkeleton()->Joint(i); }
    vyk::AnimInst& Inst() { return *static_cast<vyk::AnimInst*>(instance); }
    const vyk::AnimStateMachine& Machine(int32_t number = 0) { return *Inst().GetStateMachine(number); }

    vyk::RecordingRenderDevice device;
    vyk::RefCountPtr<vyk::Model> model;
    vyk::RefCountPtr<vyk::Animation> animation;
    std::unique_ptr<vyk::AnimModelInst> creature;
    vyk::AnimationInst* instance = nullptr;
};

} // namespace shippedtest
