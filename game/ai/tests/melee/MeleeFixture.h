#pragma once

// What the melee tests put around a fight: the player "malrek" as a target that answers the fight's queries
// from a script and writes down what it is told, a guard whose bones answer from a table, a combat tune
// image built from a table of values, and the fight's shared records.

#include "game/ai/combat/MeleeCombatBase.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/messages/GameRand.h"
#include "tests/support/LogCapture.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace aitest {

// What the target answers, and what it was told.
struct MeleeTargetScript {
    uint8_t attacking = 0;
    Creature* fighting = nullptr;
    int32_t blockCount = 0;
    int32_t state = 16;
    // The results the successive hits are answered with; 2 once they run out.
    std::vector<int32_t> hitResults;
    bool acceptReaction = true;

    int32_t hits = 0;
    std::vector<int32_t> announced;
    int32_t stops = 0;
    std::vector<std::string> reactions;
    std::vector<std::string> links;
    std::vector<vyk::Vec3> falls;
};

class MeleeTarget final : public ZR2CreatureBehavior {
public:
    void Init(const void* initData) override { script = static_cast<MeleeTargetScript*>(const_cast<void*>(initData)); }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = script->state;
        return true;
    }
    bool HandleAttackState(AttackStateMsg& msg) override
    {
        msg.attacking = script->attacking;
        msg.target = script->fighting;
        msg.blockCount = script->blockCount;
        return true;
    }
    bool HandleGetHit(GetHitMsg& msg) override
    {
        const size_t at = size_t(script->hits++);
        msg.result = at < script->hitResults.size() ? script->hitResults[at] : 2;
        return true;
    }
    bool HandleAttackStarting(AttackStartingMsg& msg) override
    {
        script->announced.push_back(msg.attackId);
        return true;
    }
    bool HandleAttackStopping(AttackStoppingMsg&) override
    {
        ++script->stops;
        return true;
    }
    bool HandleReaction(ReactionMsg& msg) override
    {
        script->reactions.push_back(std::to_string(msg.kind) + " " + (msg.playSequence ? "sequence" : "name") + " " +
                                    (msg.name ? msg.name : "") + (msg.hasTargetTest ? " aligned" : ""));
        msg.accepted = script->acceptReaction;
        return true;
    }
    bool HandleLink(LinkMsg& msg) override
    {
        script->links.push_back(std::to_string(msg.link) + " " + (msg.holder ? msg.holder->Name().CText() : "none"));
        return true;
    }
    bool HandleFall(FallMsg& msg) override
    {
        script->falls.push_back(msg.velocity);
        return true;
    }
    MeleeTargetScript* script = nullptr;
};

// A creature whose bones answer from a table of model-space positions, placed in the world by its
// transform.
class BonedFighter final : public Creature {
public:
    explicit BonedFighter(const CreatureCreateInfo& info) : Creature(info) {}
    vyk::Vec3 GetBonePosition(int16_t joint, bool local) override
    {
        const auto found = bones.find(joint);
        const vyk::Vec3 model = found == bones.end() ? vyk::Vec3() : found->second;
        if (local)
            return model;
        vyk::Vec3 world;
        GetTransform()->Transform(&world, model);
        return world;
    }
    std::map<int16_t, vyk::Vec3> bones;
};

// A combat tune block at the start of an image, its tables appended after it as they are added.
class TuneImage {
public:
    TuneImage() : bytes(MeleeCombatTune::kSize) {}

    TuneImage& Float(int32_t offset, float value) { return Put(offset, value); }
    TuneImage& Word(int32_t offset, int32_t value) { return Put(offset, value); }
    TuneImage& Triple(int32_t offset, float a, float b, float c) { return Put(offset, ChanceTriple{{a, b, c}}); }
    TuneImage& Region(int32_t offset, const AttackRegion& region) { return Put(offset, region); }
    // The rows at the end of the image, named by the pointer slot and counted by the count slot.
    template <class T>
    TuneImage& Rows(int32_t slot, int32_t countSlot, const std::vector<T>& rows)
    {
        const int32_t at = int32_t(bytes.size());
        bytes.resize(bytes.size() + rows.size() * sizeof(T));
        std::memcpy(&bytes[size_t(at)], rows.data(), rows.size() * sizeof(T));
        Word(slot, at);
        return Word(countSlot, int32_t(rows.size()));
    }
    MeleeCombatTune View() const { return MeleeCombatTune(vyk::StructImageView(bytes.data(), int32_t(bytes.size())), 0); }

    std::vector<uint8_t> bytes;

private:
    template <class T>
    TuneImage& Put(int32_t offset, const T& value)
    {
        std::memcpy(&bytes[size_t(offset)], &value, sizeof(T));
        return *this;
    }
};

// A region reaching from range 0 to 200 all round, whose optimal range is the one given.
inline AttackRegion Everywhere(float optimal = 50.0f)
{
    return {optimal, 0.0f, 200.0f, -100.0f, 100.0f, 180.0f, 180.0f};
}

class MeleeFixture : public ActorFixture {
protected:
    MeleeFixture()
    {
        MobMgr::CreateRegistry();
        behaviors->Register("scriptedtarget", vyk::CreateBehaviorOf<MeleeTarget>);
        target = MakeCreature("malrek", {0.0f, 0.0f, 0.0f});
        Start<MeleeTarget>(target, &script);
        tick->PlayerCache().Append(target);
        crypt.SetName(vyk::String::FromText("testcrypt"));
        homeRegion = &crypt;
        guard = Boned("guard", {60.0f, 0.0f, 0.0f}, vyk::kPi);
        homeRegion = nullptr;
        Animation(guard).moreStates = {"ready", "advance", "retreat", "run", "swing1", "swing2", "swing3",
                                       "swing_blocked", "special_attack_1", "unstoppable_1", "unstoppable_1_missed",
                                       "block_high_center", "block_high_center_recoil", "block_low_left",
                                       "block_low_left_recoil", "duck", "hop_back", "hop_right", "hop_left",
                                       "combat_laugh"};
        fight.mob = MobMgr::ForTarget(target);
        fight.mob->AddAttacker(guard);
        GameRand::Script({});
    }
    ~MeleeFixture() override
    {
        target->SetTopBehavior(nullptr);
        for (auto& boned : m_boned)
            boned->SetTopBehavior(nullptr);
        fight.mob = nullptr;
        MobMgr::DestroyRegistry();
        GameRand::Script({});
    }

    BonedFighter* Boned(const char* name, const vyk::Vec3& at, float heading = 0.0f)
    {
        CreatureCreateInfo info;
        info.animation = &source;
        info.position = &at;
        const vyk::Vec3 rotation{0.0f, 0.0f, heading};
        info.rotation = &rotation;
        const vyk::String text = vyk::String::FromText(name);
        info.name = &text;
        info.region = homeRegion;
        m_boned.push_back(std::unique_ptr<BonedFighter>(::new (vyk::AllocKind::Creature) BonedFighter(info)));
        return m_boned.back().get();
    }
    // A creature at the origin that the fixture does not keep: the test deletes it.
    static Creature* Loose(const char* name)
    {
        CreatureCreateInfo info;
        const vyk::Vec3 origin;
        info.position = &origin;
        info.rotation = &origin;
        const vyk::String text = vyk::String::FromText(name);
        info.name = &text;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // The record of a sub-behaviour of the fight, with the tune image as it is now.
    MeleeCombatSubInitData Record()
    {
        tune = image.View();
        state.tuneBlocks[2] = image.bytes.data();
        MeleeCombatSubInitData record(&state);
        record.target = target;
        record.tune = &tune;
        record.steering = &steering;
        record.melee = &fight;
        return record;
    }
    template <class B>
    B* StartOnGuard()
    {
        const MeleeCombatSubInitData record = Record();
        return Start<B>(guard, &record);
    }
    const vyk::String& GuardAnim() const { return state.animName; }

    TuneImage image;
    MeleeCombatTune tune;
    CombatActorStateData state;
    MeleeCombatState fight;
    CombatSteering steering;
    MeleeTargetScript script;
    LogCapture log;
    Creature* target = nullptr;
    // The guard's home region; it outlives the guard.
    RegionDBase crypt;
    BonedFighter* guard = nullptr;

private:
    std::vector<std::unique_ptr<BonedFighter>> m_boned;
};

} // namespace aitest
