#pragma once

// The player's root behaviour in a small world of planes: each plane is met by the probes of its mask,
// from its front side, within an x range, with the attribute and the owner it is given. The root is made
// on a class data image that holds the class record with one lore level, the tuning values and the
// surroundings' record.

#include "game/input/Input.h"
#include "game/player/classdata/MalrekEnvironmentTune.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "vykScene/collision/CollisionAttr.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PlaneWorld final : public vyk::CollisionManager {
public:
    struct Plane {
        uint32_t mask;
        vyk::Vec3 normal;
        vyk::Vec3 point;
        float minX = -std::numeric_limits<float>::infinity();
        float maxX = std::numeric_limits<float>::infinity();
        const vyk::CollisionPrimAttr* attribute = nullptr;
        vyk::Collideable* owner = nullptr;
        // The y and z ranges the hit must lie within as well.
        float minY = -std::numeric_limits<float>::infinity();
        float maxY = std::numeric_limits<float>::infinity();
        float minZ = -std::numeric_limits<float>::infinity();
        float maxZ = std::numeric_limits<float>::infinity();
    };

    bool Probe(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end, float, const vyk::Collideable*,
               vyk::ProbeResult* result, uint32_t mask, const vyk::ProbeOptions&) override
    {
        const Plane* nearest = nullptr;
        float nearestT = 2.0f;
        for (const Plane& plane : planes) {
            const float across = plane.normal.Dot(delta);
            if (!(plane.mask & mask) || across >= 0.0f)
                continue;
            const float t = plane.normal.Dot(plane.point - start) / across;
            const vyk::Vec3 at = start + delta * t;
            if (t < 0.0f || t > 1.0f || at.x < plane.minX || at.x > plane.maxX || t >= nearestT)
                continue;
            if (at.y < plane.minY || at.y > plane.maxY || at.z < plane.minZ || at.z > plane.maxZ)
                continue;
            nearest = &plane;
            nearestT = t;
        }
        if (!nearest)
            return false;
        *end = start + delta * nearestT;
        if (result) {
            result->normal = nearest->normal;
            result->primAttribute = nearest->attribute;
            result->collideable = nearest->owner;
        }
        return true;
    }

    // Switching a collideable out of the world and back in is kept: the collideable and whether it went in.
    void Disable(vyk::Collideable* collideable) override
    {
        switched.emplace_back(collideable, false);
        vyk::CollisionManager::Disable(collideable);
    }
    void Enable(vyk::Collideable* collideable) override
    {
        switched.emplace_back(collideable, true);
        vyk::CollisionManager::Enable(collideable);
    }

    std::vector<Plane> planes;
    std::vector<std::pair<const vyk::Collideable*, bool>> switched;
};

// An attribute that holds the keywords as true.
inline std::unique_ptr<vyk::CollisionPrimAttr> KeywordAttribute(std::initializer_list<const char*> keywords)
{
    vyk::KeywordTable table;
    for (const char* keyword : keywords)
        table.SetBool(vyk::Symbol::FromText(keyword), true);
    return std::make_unique<vyk::CollisionPrimAttr>(table);
}

// The planes' masks.
constexpr uint32_t kGroundPlane = 32;
constexpr uint32_t kWaterPlane = 64;
constexpr uint32_t kShadowPlane = 128;

class SurroundingsFixture : public PlayerCreatureFixture {
protected:
    SurroundingsFixture()
    {
        std::memset(&record, 0, sizeof record);
        std::memset(&tune, 0, sizeof tune);
        std::memset(&environment, 0, sizeof environment);
        // Jumps that solve as tuned, so that no jump is reported: no boost, the hold ending at the max time.
        const JumpTuneBlock jump{-800.0f, -1000.0f, -200.0f, 1000.0f, 200.0f, 20.0f, 20.0f, 0.1f, 0.1f};
        tune.normalJump = jump;
        tune.sideVertJump = jump;
        for (JumpTuneBlock& combat : tune.combatJumps)
            combat = jump;
        environment.swimDepth = 60.0f;
        environment.waterProbeTop = 120.0f;
        environment.waterProbeBottom = 0.0f;
        environment.wadingValue = 0.5f;
        environment.burnRate = 10.0f;
        environment.rumbleInterval = 0.75f;
        environment.slideAngle = 45.0f;
        environment.probeRadius = 8.0f;
        environment.probeHeight = 40.0f;
        environment.probeDistance = 30.0f;
        environment.wallAngle = 45.0f;
    }
    ~SurroundingsFixture() override
    {
        root.reset();
        Input::Destroy();
    }

    // The player at the position, its root made on the image of the records, with full health.
    void Make(vyk::Vec3 at = {})
    {
        if (!m_classAdded)
            AddClass("malrek");
        m_classAdded = true;
        MakeOn(SpawnAt("malrek", at, "malrek"));
    }
    // The root made on the image of the records for the creature.
    void MakeOn(Creature* creature)
    {
        image.assign(size_t(kMalrekEnvironmentOffset) + sizeof environment, 0);
        image.insert(image.end(), afterEnvironment.begin(), afterEnvironment.end());
        const MalrekLevelRow level{10.0f, 100.0f};
        record.levelTable = int32_t(image.size());
        record.levelCount = 1;
        image.resize(image.size() + sizeof level);
        std::memcpy(image.data() + record.levelTable, &level, sizeof level);
        std::memcpy(image.data(), &record, sizeof record);
        std::memcpy(image.data() + kMalrekTuneOffset, &tune, sizeof tune);
        std::memcpy(image.data() + kMalrekEnvironmentOffset, &environment, sizeof environment);
        for (const auto& [field, text] : names) {
            const int32_t at = int32_t(image.size());
            image.insert(image.end(), text.begin(), text.end());
            image.push_back(0);
            std::memcpy(image.data() + kMalrekEnvironmentOffset + field, &at, sizeof at);
        }
        player = creature;
        root = std::make_unique<malrek::MalrekTopLevelBehavior>(new MalrekTuning);
        root->SetCreature(player);
        root->Init(nullptr);
        root->State().SetCreature(player);
        root->ApplyClassData(image.data(), int32_t(image.size()));
        root->Health()->SetLevel(0);
        Become("b_ready");
    }
    // The name slot at the field's offset in the surroundings' record will name the text.
    void Name(size_t field, const char* text) { names.emplace_back(field, text); }
    void Become(const char* behavior)
    {
        PlayerInitData* initData = NewPlayerInitData(&root->State());
        root->ChangeSubBehavior(malrek::GetBehaviorCreator(behavior), initData);
        FreePlayerInitData(initData);
    }
    bool Is(const char* behavior) { return root->IsBehavior(behavior); }
    malrek::MalrekState& State() { return root->State(); }
    void AddFloor(float z, const vyk::CollisionPrimAttr* attribute = nullptr, vyk::Collideable* owner = nullptr,
                  float maxX = std::numeric_limits<float>::infinity())
    {
        PlaneWorld::Plane plane{kGroundPlane, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, z}};
        plane.maxX = maxX;
        plane.attribute = attribute;
        plane.owner = owner;
        world->planes.push_back(plane);
    }
    void EndOfTick(float dt)
    {
        vyk::EndOfTickProcessMsg msg(dt, 1.0f);
        root->HandleEndOfTickProcess(msg);
    }

    // The base's floor goes first: the world stands in its place.
    struct DropFloor {
        DropFloor() { vyk::CollisionManager::Destroy(); }
    } dropFloor;
    vyktest::ScopedService<vyk::CollisionManager, PlaneWorld> world;
    MalrekClassRecord record;
    MalrekTuneRecord tune;
    MalrekEnvironmentTune environment;
    std::vector<uint8_t> image;
    // The records that follow the surroundings' record in the image.
    std::vector<uint8_t> afterEnvironment;
    std::vector<std::pair<size_t, std::string>> names;
    Creature* player = nullptr;
    std::unique_ptr<malrek::MalrekTopLevelBehavior> root;

private:
    bool m_classAdded = false;
};
