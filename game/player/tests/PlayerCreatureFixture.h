#pragma once

// What the player tests put around the player's objects: the creature services that creatures are
// spawned into, creature classes whose behaviour does nothing, and the player's debug-flag group on an
// option store of the test's own.

#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameMsgTypes.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

// A collision manager with, when it is on, one floor plane at a height that line probes of any mask meet;
// it keeps the probes made.
class FloorCollision final : public vyk::CollisionManager {
public:
    struct Probe {
        vyk::Vec3 start;
        vyk::Vec3 end;
        uint32_t mask;
    };

    bool Probe(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end, float radius,
               const vyk::Collideable* ignore, vyk::ProbeResult* result, uint32_t mask,
               const vyk::ProbeOptions& options) override
    {
        probes.push_back({start, {start.x + delta.x, start.y + delta.y, start.z + delta.z}, mask});
        if (staticGeometry)
            return vyk::CollisionManager::Probe(start, delta, end, radius, ignore, result, mask, options);
        if (wallOn && HitWall(start, delta, end, result))
            return true;
        if (!floorOn || start.z < floorZ || start.z + delta.z > floorZ)
            return false;
        *end = {start.x, start.y, floorZ};
        return true;
    }

    // The collision words of collideables the manager has no record of start as these; the words set are
    // kept by collideable as well.
    void GetMasks(vyk::Collideable* collideable, uint32_t* categories, uint32_t* mask) override
    {
        const auto found = masks.find(collideable);
        if (found == masks.end() && collideable && collideable->Registration()) {
            vyk::CollisionManager::GetMasks(collideable, categories, mask);
            return;
        }
        const std::pair<uint32_t, uint32_t> words = found != masks.end() ? found->second : defaultMasks;
        *categories = words.first;
        *mask = words.second;
    }
    void SetMasks(vyk::Collideable* collideable, uint32_t categories, uint32_t mask) override
    {
        vyk::CollisionManager::SetMasks(collideable, categories, mask);
        masks[collideable] = {categories, mask};
    }
    std::pair<uint32_t, uint32_t> defaultMasks{0, 0};
    std::map<const vyk::Collideable*, std::pair<uint32_t, uint32_t>> masks;

    // Line probes meet the static collideables added to the manager, as the engine's own would, in place
    // of the floor and the wall below.
    bool staticGeometry = false;
    bool floorOn = false;
    float floorZ = 0.0f;
    // A block filling x >= wallX below z = wallTop; a segment starting in it or on its surface does not
    // hit it.
    bool wallOn = false;
    float wallX = 0.0f;
    float wallTop = 0.0f;
    std::vector<struct Probe> probes;

private:
    bool HitWall(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end, vyk::ProbeResult* result) const;
};

inline bool FloorCollision::HitWall(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end,
                                    vyk::ProbeResult* result) const
{
    constexpr float kNever = 1e30f;
    float enterX = 0.0f;
    float exitX = kNever;
    if (start.x < wallX) {
        if (delta.x <= 0.0f)
            return false;
        enterX = (wallX - start.x) / delta.x;
    } else if (delta.x < 0.0f) {
        exitX = (wallX - start.x) / delta.x;
    }
    float enterZ = 0.0f;
    float exitZ = kNever;
    if (start.z > wallTop) {
        if (delta.z >= 0.0f)
            return false;
        enterZ = (wallTop - start.z) / delta.z;
    } else if (delta.z > 0.0f) {
        exitZ = (wallTop - start.z) / delta.z;
    }
    const float enter = enterX > enterZ ? enterX : enterZ;
    const float exit = exitX < exitZ ? exitX : exitZ;
    if (!(enter > 0.0f) || enter > 1.0f || enter > exit)
        return false;
    *end = {start.x + delta.x * enter, start.y + delta.y * enter, start.z + delta.z * enter};
    if (result)
        result->normal = enterX > enterZ ? vyk::Vec3{-1.0f, 0.0f, 0.0f} : vyk::Vec3{0.0f, 0.0f, 1.0f};
    return true;
}

// A link of one view whose camera steps do nothing; the tests' links derive from it to keep what the player
// asks of the game camera.
class SingleViewCameraLink : public PlayerCameraLink {
public:
    bool HasSingleView() const override { return true; }
    void SpawnGameCamera() override {}
    void FollowPlayer(Creature*) override {}
    void ForgetPlayer() override {}
};

class PlayerCreatureFixture : public ::testing::Test {
protected:
    // The player's root behaviour made by its registered creator, taken as the creature's top behaviour and
    // started without init or class data.
    static malrek::MalrekTopLevelBehavior* StartRoot(Creature* player)
    {
        malrek::RegisterMalrekBehavior();
        auto* root = static_cast<malrek::MalrekTopLevelBehavior*>(malrek::CreateMalrekTopLevelBehavior());
        root->SetCreature(player);
        root->SetKind(&malrek::CreateMalrekTopLevelBehavior);
        player->SetTopBehavior(root);
        root->Init(nullptr);
        root->Start(nullptr, nullptr);
        return root;
    }
    // A player behaviour of the type, taken as the creature's top behaviour and entered with the default
    // record on the state.
    template <class Behavior>
    static Behavior* StartBehavior(Creature* player, malrek::MalrekState& state)
    {
        auto* behavior = new (vyk::AllocKind::Behaviors) Behavior;
        player->SetTopBehavior(behavior);
        behavior->SetCreature(player);
        PlayerInitData* record = NewPlayerInitData(&state);
        behavior->Init(record);
        FreePlayerInitData(record);
        return behavior;
    }
    PlayerCreatureFixture() : m_previousStore(Args::SetStore(&m_options))
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        behaviors->Register("donothing", vyk::CreateBehaviorOf<vyk::CreatureBehavior>);
        for (uint32_t i = 0; i < kPlayerFlagCount; ++i)
            m_playerFlags[i] = {0, "flag", nullptr};
        m_playerGroup.name = vyk::String::FromText("Player");
        m_playerGroup.count = kPlayerFlagCount;
        m_playerGroup.flags = m_playerFlags;
        DebugFlags::Register(kDebugPlayer, &m_playerGroup);
    }
    ~PlayerCreatureFixture() override
    {
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugPlayer, &empty);
        Args::SetStore(m_previousStore);
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
        vyk::SetCreatureQuestions({});
    }

    // A creature of the class at the position, unturned and unscaled, under the name (none without one).
    static Creature* SpawnAt(const char* className, const vyk::Vec3& at = {}, const char* name = nullptr)
    {
        return SpawnCreatureScaled(vyk::String::FromText(className), at, vyk::Vec3(), vyk::Vec3{1, 1, 1}, nullptr,
                                   name ? vyk::String::FromText(name) : vyk::String());
    }
    // A class of the name whose creatures do nothing.
    static void AddClass(const char* name, vyk::Model* model = nullptr)
    {
        new CreatureFactory(vyk::String::FromText(name), model, nullptr, vyk::String::FromText("donothing"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    }
    void SetPlayerFlag(uint32_t flag, bool on) { m_playerFlags[flag].value = on ? 1 : 0; }
    static bool IsScheduledForDeletion(const Creature* creature)
    {
        return creature->HasFlags(Creature::kScheduledForDeletion);
    }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    vyktest::ScopedService<vyk::CollisionManager, FloorCollision> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;

private:
    static constexpr uint32_t kPlayerFlagCount = 32;

    vyk::MemoryOptionStore m_options;
    vyk::OptionStore* m_previousStore;
    DebugFlag m_playerFlags[kPlayerFlagCount];
    DebugFlagGroup m_playerGroup;
};
