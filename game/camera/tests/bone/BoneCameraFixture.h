#pragma once

// What the bone camera set and shot tests put around the game camera: a camera creature with its game
// camera over fake controls and the setups "normal" and "no_bone_cameras", creatures whose animation has
// camera nodes where the test puts them, and static walls the probes see.

#include "game/camera/GameCamera.h"
#include "game/camera/tests/follow/FollowCameraFixture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace bonecameratest {

using vyk::Matrix;
using vyk::String;
using vyk::Vec3;

// Camera nodes at fixed positions relative to the creature, unturned; other nodes have no data.
class NodeAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    explicit NodeAnimation(std::map<int32_t, Vec3> nodes) : m_nodes(std::move(nodes)) {}

    bool GetGroup1Attributes(uint32_t key, float* out) override
    {
        auto found = m_nodes.find(int32_t(key & ~BoneCamera::kNodeKind));
        if ((key & BoneCamera::kNodeKind) == 0 || found == m_nodes.end())
            return false;
        const float values[] = {found->second.x, found->second.y, found->second.z, 0.0f, 0.0f, 0.0f, -1.0f};
        std::copy(std::begin(values), std::end(values), out);
        return true;
    }

private:
    std::map<int32_t, Vec3> m_nodes;
};

class NodeSource final : public vyk::AnimationSource {
public:
    explicit NodeSource(std::map<int32_t, Vec3> nodes) : m_nodes(std::move(nodes)) {}
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return new NodeAnimation(m_nodes); }

private:
    std::map<int32_t, Vec3> m_nodes;
};

class BoneCameraTest : public ::testing::Test {
protected:
    BoneCameraTest()
    {
        vyk::RegisterCommonMsgTypes();
        // Creatures get their animation instances through the device's render contexts.
        vyk::RenderDevice::SetInstance(&device);
        cameraCreature = Make("camera", {});
        camera = static_cast<GameCamera*>(vyk::CreateBehavior(cameraCreature, CreateGameCamera, nullptr, nullptr));
        camera->GetFollowCamera().SetControls(&controls);
        normal = camera->CreateSetup(String::FromText("normal"));
        normal->SetRange(100.0f);
        noBoneCameras = camera->CreateSetup(String::FromText(GameCamera::kNoBoneCamerasSetup));
        noBoneCameras->SetRange(300.0f);
        camera->SetCurrentSetup(normal);
    }
    ~BoneCameraTest() override
    {
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
        vyk::GlobalRandom = vyk::Random();
    }

    Creature* Make(const char* name, const Vec3& position, const std::map<int32_t, Vec3>& nodes = {})
    {
        const String text = String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.position = &position;
        sources.push_back(std::make_unique<NodeSource>(nodes));
        if (!nodes.empty())
            info.animation = sources.back().get();
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // Seeds the generator so that its next draw picks position `wanted` of n.
    static void SeedToPick(int32_t wanted, int32_t n)
    {
        for (int32_t seed = 1;; ++seed) {
            vyk::Random trial = vyk::GlobalRandom;
            trial.Seed(seed);
            const float r = float(trial.Next()) * 2.3283064e-10f;
            if (int32_t(r * float(n)) == wanted) {
                vyk::GlobalRandom.Seed(seed);
                return;
            }
        }
    }
    std::vector<int32_t> TriedIndices() const
    {
        std::vector<int32_t> tried;
        for (const GameCamera::TriedBoneCamera& entry : camera->TriedBoneCameras())
            tried.push_back(entry.instance->GetCamera()->Index());
        return tried;
    }

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    LogCapture log;
    vyk::RecordingRenderDevice device;
    followtest::CameraWorld world;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    followtest::FakeControls controls;
    std::vector<std::unique_ptr<NodeSource>> sources;
    Creature* cameraCreature = nullptr;
    GameCamera* camera = nullptr;
    CameraSetup* normal = nullptr;
    CameraSetup* noBoneCameras = nullptr;
};

} // namespace bonecameratest
