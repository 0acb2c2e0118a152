/*
 * Runs the draw and sheathe behaviours in turn under a small top level and checks what they ask of
 * it. Each one sends a WeaponLinkMsg; the top level records it and moves the weapon in the
 * CreatureWeaponSet that hangs on the shared CombatActorStateData. That state needs its weapon set
 * before the first message arrives, and it must outlive the behaviours that work on it.
 */
#include "game/ai/states/WeaponStates.h"

#include "game/ai/tests/ActorFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace aitest {

namespace {

// A top level that draws and sheathes through the creature's weapon set, as the AI's top level does, and
// writes down each request.
class WeaponTopLevel final : public CombatActorBehavior {
public:
    void Init(const void* record) override { InitCombatActor(*static_cast<const CombatActorInitData*>(record)); }
    bool HandleWeaponLink(WeaponLinkMsg& msg) override
    {
        links.push_back({msg.weaponKind, msg.linkJoint, msg.action});
        CreatureWeaponSet& set = *combatState->weaponSet;
        if (msg.action == 1)
            set.DrawWeapon(msg.weaponKind, msg.linkJoint);
        else if (msg.action == 2)
            set.SheathWeapon(msg.weaponKind, msg.linkJoint);
        return true;
    }
    struct Link {
        int32_t kind;
        int32_t bone;
        int32_t action;
        bool operator==(const Link&) const = default;
    };
    std::vector<Link> links;
};

class WeaponStatesTest : public ActorFixture {};

TEST_F(WeaponStatesTest, DrawAndSheathAskTheTopLevelAndFinish)
{
    AddWeaponClass("sword", 1);
    Creature* guard = MakeCreature("guard");
    WeaponDescriptionRecord description{};
    description.primaryAttach = 4;
    description.handAttach = 12;
    // The image is the record followed by its text. primaryClass takes the image's size before the
    // text is added, so it is the offset of "sword". The record is copied in last, once its offset
    // is set and the vector has stopped growing.
    std::vector<uint8_t> image(sizeof description);
    description.primaryClass = int32_t(image.size());
    for (char c : {'s', 'w', 'o', 'r', 'd', '\0'})
        image.push_back(uint8_t(c));
    std::memcpy(image.data(), &description, sizeof description);
    CombatActorStateData state;
    state.weaponSet = std::make_unique<CreatureWeaponSet>(
        guard, WeaponDescription(vyk::StructImageView(image.data(), int32_t(image.size())), 0));
    const CombatActorInitData record(&state);
    auto* top = Start<WeaponTopLevel>(guard, &record);

    const DrawWeaponInitData draw(&state, 1, nullptr);
    top->ChangeSubBehavior(vyk::CreateBehaviorOf<DrawWeaponBehavior>, &draw);
    EXPECT_TRUE(top->IsSubBehaviorFinished());
    EXPECT_TRUE(state.weaponSet->IsWeaponDrawnOfKind(1));
    Creature* sword = state.weaponSet->GetDrawnWeapon();
    ASSERT_NE(sword, nullptr);
    GetWeaponStateMsg asked;
    sword->HandleMsg(asked);
    EXPECT_EQ(asked.state, 1);

    top->ChangeSubBehavior(vyk::CreateBehaviorOf<SheathWeaponBehavior>, &record);
    EXPECT_TRUE(top->IsSubBehaviorFinished());
    EXPECT_FALSE(state.weaponSet->IsWeaponDrawn());
    sword->HandleMsg(asked);
    EXPECT_EQ(asked.state, 0);
    // Drawing names hand joint 12 with action 1, and sheathing names attach joint 4 with action 2.
    EXPECT_EQ(top->links, (std::vector<WeaponTopLevel::Link>{{1, 12, 1}, {1, 4, 2}}));
    // The behaviour goes while the local state still exists.
    top->SetSubBehavior(nullptr, nullptr);
}

} // namespace

} // namespace aitest
