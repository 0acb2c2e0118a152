#pragma once

// An archer boss of a hand-built class on the monster fixture: the boss record with a bow for its weapon
// and a ranged part shooting "arrowa", the bow and missile classes, and a target that answers its state and
// keeps the missiles and attack stops it hears of.

#include "game/ai/combat/MobMgr.h"
#include "game/ai/ranged/RangeCombatBehaviors.h"
#include "game/ai/tests/MonsterFixture.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/world/missiles/MissileBehavior.h"
#include "vykScene/creature/LineOfSight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace aitest {

// A boss class record: health 120, a whole-sphere sight of 5000, a lose range of 1000, the bow "bow" at
// bone 4 drawn into bone 12, and the ranged part: 200 to 1500, a shot a second, two a load, "arrowa" at
// 500 a second from bone 3 with damage 0.3, always aimed at the target.
class BossClassImage {
public:
    BossClassImage()
    {
        using namespace BossRecord;
        bytes.resize(size_t(kSize));
        Put(kHealth, 120.0f);
        Put(kSight, 5000.0f);
        Put(kLoseRange, 1000.0f);
        Put(kCombat + MeleeCombatTune::kTurnStep, 0.5f);
        PutText(kWeapons, "bow");
        Put(kWeapons + 4, int32_t(4));
        Put(kWeapons + 28, int32_t(12));
        Put(kCombat + MeleeCombatTune::kRangedAttack, int32_t(1));
        Put(kCombat + MeleeCombatTune::kMinRange, 200.0f);
        Put(kCombat + MeleeCombatTune::kMaxRange, 1500.0f);
        Put(kCombat + MeleeCombatTune::kShotInterval, 1.0f);
        Put(kCombat + MeleeCombatTune::kShotsPerLoad, uint8_t(2));
        const int64_t launch = kCombat + MeleeCombatTune::kLaunch;
        PutText(launch + offsetof(LaunchDescriptionRecord, missileClass), "arrowa");
        Put(launch + offsetof(LaunchDescriptionRecord, spawnBone), int32_t(3));
        Put(launch + offsetof(LaunchDescriptionRecord, words), 0.3f);
        Put(launch + offsetof(LaunchDescriptionRecord, speed), 500.0f);
        Put(launch + offsetof(LaunchDescriptionRecord, alignMode), int32_t(1));
        Put(launch + offsetof(LaunchDescriptionRecord, hitChance), 100.0f);
        Put(launch + offsetof(LaunchDescriptionRecord, maxRedirect), 180.0f);
        Put(kAmbientScale, 0.25f);
        Put(kLightScale, 0.75f);
        Put(kFeedHealth, 30.0f);
        Put(kFeedLore, 10.0f);
        Put(kFeedDrainTime, 2.0f);
        Put(kFeedBone, int32_t(7));
    }
    template <class T>
    void Put(int64_t offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    void PutText(int64_t slot, const char* text)
    {
        Put(slot, int32_t(bytes.size()));
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    }
    CreatureFactory* MakeClass() const
    {
        static int32_t made = 0;
        const std::string name = "bossclass" + std::to_string(++made);
        void* tune = operator new(bytes.size());
        std::memcpy(tune, bytes.data(), bytes.size());
        auto* factory = new CreatureFactory(vyk::String::FromText(name.c_str()), nullptr, nullptr,
                                            vyk::String::FromText("toplevelboss"), tune, vyk::String(),
                                            vyk::String(), {}, nullptr, {});
        factory->SetTuneDataSize(int32_t(bytes.size()));
        return factory;
    }

    std::vector<uint8_t> bytes;
};

// The one shot at: answers its state and noticeability, and keeps the missiles and stops it is told of.
class ShotAt final : public ZR2CreatureBehavior {
public:
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = state;
        msg.param = noticeability;
        return true;
    }
    bool HandleMissileImpact(MissileImpactMsg& msg) override
    {
        impacts.push_back(msg.damage);
        return true;
    }
    bool HandleAttackStopping(AttackStoppingMsg&) override
    {
        ++stops;
        return true;
    }
    int32_t state = 0;
    float noticeability = 0.5f;
    std::vector<float> impacts;
    int32_t stops = 0;
};

class RangedFixture : public MonsterFixture {
protected:
    RangedFixture()
    {
        AddWeaponClass("bow", 2);
        behaviors->Register("missile", vyk::CreateBehaviorOf<MissileBehavior>);
        auto* missileTune = static_cast<float*>(operator new(sizeof(float) * 2));
        missileTune[0] = 10.0f;
        missileTune[1] = 0.0f;
        auto* missile = new CreatureFactory(vyk::String::FromText("arrowa"), nullptr, nullptr,
                                            vyk::String::FromText("missile"), missileTune, vyk::String(),
                                            vyk::String(), {}, nullptr, {});
        missile->SetTuneDataSize(int32_t(sizeof(float) * 2));
        MobMgr::CreateRegistry();
        vyk::LosDatabase::Global().Clear();
    }
    ~RangedFixture() override
    {
        vyk::LosDatabase::Global().Clear();
        MobMgr::DestroyRegistry();
    }
    // The archer at the origin facing +x, its animation knowing the bow's states (clips of half a second),
    // and the target ahead at the distance.
    TopLevelBossBehavior* StartArcher(const BossClassImage& image, float distance = 600.0f)
    {
        archer = MakeCreature("archer", {}, 0.0f, image.MakeClass());
        Animation(archer).moreStates = {"bow_ready", "bow_shot", "bow_reload", "shoot", "reload"};
        Animation(archer).clipLength = 0.5f;
        vyk::BehaviorCreator creator = behaviors->FindName("toplevelboss");
        EXPECT_NE(creator, nullptr);
        auto* top = static_cast<TopLevelBossBehavior*>(vyk::CreateBehavior(archer, creator, nullptr, nullptr));
        target = MakeCreature("malrek", {distance, 0.0f, 0.0f});
        shotAt = Start<ShotAt>(target, nullptr);
        return top;
    }
    // Draws the archer's bow, as "draw_weapon" has it drawn.
    void DrawBow(TopLevelBossBehavior* top)
    {
        WeaponLinkMsg draw;
        draw.weaponKind = 2;
        draw.linkJoint = 12;
        draw.action = 1;
        archer->HandleMsg(draw);
        ASSERT_TRUE(top->BossState().weaponSet->IsWeaponDrawnOfKind(2));
    }
    // The combat block view of the archer's class, as a monster state lends it.
    MeleeCombatTune CombatTune(TopLevelBossBehavior* top) { return top->BossState().bossTune.Combat(); }
    // "arrowa" missiles alive.
    int32_t Arrows()
    {
        vyk::Array<Creature*> all;
        tick->GetAllCreatures(all);
        int32_t count = 0;
        for (Creature* creature : all)
            count += creature->GetClass() && creature->GetClass()->GetClassName() == "arrowa" ? 1 : 0;
        return count;
    }

    Creature* archer = nullptr;
    Creature* target = nullptr;
    ShotAt* shotAt = nullptr;
};

} // namespace aitest
