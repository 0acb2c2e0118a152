#pragma once

// What the bone camera set and shot tests put around the game camera: a camera creature with its game
// camera over fake controls and the setups "normal" and "no_bone_cameras", creatures whose animation has
// camera nodes where the test puts them (and a focus bone above their origin when asked), and a collision
// world of walls, floors and ground areas.

#include "game/camera/GameCamera.h"
#include "game/camera/tests/follow/FollowCameraFixture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/SkeletonRecords.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace bonecameratest {

using vyk::Matrix;
using vyk::String;
using vyk::Vec3;

// The focus bone of creatures made with one stands this high over their origin.
constexpr float kFocusBoneHeight = 50.0f;

// Camera nodes at fixed positions relative to the creature, unturned; other nodes have no data. Every
// joint sits kFocusBoneHeight up, with the creature at the origin.
class NodeAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    void GetBonePivot(vyk::BoneKey, Vec3* out) override { out->Set(0.0f, 0.0f, kFocusBoneHeight); }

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

// Collision as the shots see it. Walls across x = const and floors at z = const stop the camera's lines
// and sweeps (mask 0x100000) that pass from one side to the other; the ground probe (mask 0x4000) finds the
// area creature standing within kAreaReach of the probe's x and y.
class ShotWorld {
public:
    static constexpr float kAreaReach = 50.0f;

    std::vector<float> walls;
    std::vector<float> floors;
    std::vector<Creature*> areas;
    // The masks of the probes made.
    std::vector<uint32_t> masks;

private:
    class Manager final : public vyk::CollisionManager {
    public:
        explicit Manager(ShotWorld& world) : m_world(world) {}

        bool Probe(const Vec3& start, const Vec3&, Vec3* end, float, const vyk::Collideable* ignore,
                   vyk::ProbeResult* result, uint32_t mask, const vyk::ProbeOptions&) override
        {
            m_world.masks.push_back(mask);
            if (mask & GameCamera::kGroundProbeMask)
                return FindArea(start, end, ignore, result);
            if (!(mask & FollowingCreatureCameraImpl::kProbeMask))
                return false;
            for (float x : m_world.walls)
                if (Crosses(start.x, end->x, x))
                    return Stop(start, end, (x - start.x) / (end->x - start.x));
            for (float z : m_world.floors)
                if (Crosses(start.z, end->z, z))
                    return Stop(start, end, (z - start.z) / (end->z - start.z));
            return false;
        }
        bool OverlapSphere(const Vec3&, float, const vyk::Collideable*, uint32_t) override { return false; }

    private:
        static bool Crosses(float a, float b, float plane) { return (a - plane) * (b - plane) < 0.0f; }
        static bool Stop(const Vec3& start, Vec3* end, float share)
        {
            *end = start + (*end - start) * share;
            return true;
        }
        bool FindArea(const Vec3& start, Vec3* end, const vyk::Collideable* ignore, vyk::ProbeResult* result)
        {
            for (Creature* area : m_world.areas) {
                const Vec3& at = area->Position();
                if (area != ignore && std::fabs(at.x - start.x) <= kAreaReach && std::fabs(at.y - start.y) <= kAreaReach) {
                    end->z = at.z;
                    result->collideable = area;
                    return true;
                }
            }
            return false;
        }

        ShotWorld& m_world;
    };

    vyktest::ScopedService<vyk::CollisionManager, Manager> m_manager{*this};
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

    Creature* Make(const char* name, const Vec3& position, const std::map<int32_t, Vec3>& nodes = {},
                   RegionDBase* region = nullptr)
    {
        const String text = String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.position = &position;
        info.region = region;
        sources.push_back(std::make_unique<NodeSource>(nodes));
        if (!nodes.empty())
            info.animation = sources.back().get();
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // A creature at the origin whose focus bone stands kFocusBoneHeight up.
    Creature* MakeWithFocusBone(const char* name)
    {
        vyk::RefCountPtr<vyk::Model> model(new vyk::AnimModel(
            vyk::Symbol::FromText(name), models.Get(),
            skeletontest::JointRecords({{0}, {GameCamera::kFocusBone, 0, {0.0f, 0.0f, kFocusBoneHeight}}}), nullptr,
            nullptr));
        const String text = String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.model = model.Get();
        sources.push_back(std::make_unique<NodeSource>(std::map<int32_t, Vec3>{}));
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
    ShotWorld world;
    vyktest::ScopedService<vyk::ModelManager> models;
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
