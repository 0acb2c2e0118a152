/*
 * Drives the interactable and pushable behaviors by message and checks their answers. The fixture
 * registers message types and behaviors; AddClass then turns a byte image of tune data into a
 * creature class, and Spawn makes creatures of it. Results are read back from the message's
 * fields, from the names User recorded, from Script's counter, from the log or from the block's
 * position. Pushables move against the single wall of WallCollision, which a test shifts through
 * wallX.
 */
#include "game/world/interact/InteractableBehavior.h"

#include "game/messages/GameMsgTypes.h"
#include "game/world/WorldBehaviors.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace interacttest {

using vyk::Vec3;

// A wall filling x >= wallX that line probes crossing it meet; it keeps the masks it was asked with.
class WallCollision final : public vyk::CollisionManager {
public:
    bool Probe(const Vec3& start, const Vec3& delta, Vec3* end, float, const vyk::Collideable*, vyk::ProbeResult*,
               uint32_t mask, const vyk::ProbeOptions&) override
    {
        // Recorded before the hit is decided, so the masks of probes that meet nothing are kept
        // too.
        masks.push_back(mask);
        // A hit needs a start short of the wall and an end at or past it; a probe that starts
        // inside the wall meets nothing.
        if (!(start.x + delta.x >= wallX) || start.x >= wallX)
            return false;
        *end = start;
        return true;
    }
    float wallX = 1e9f;
    std::vector<uint32_t> masks;
};

// The user: answers the sequences it has and keeps the names it was asked for.
class User final : public ZR2CreatureBehavior {
public:
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override
    {
        // The name is kept before the refusal below, so a test sees a request that got no
        // sequence.
        asked.push_back(msg.sequenceName);
        if (std::string(msg.sequenceName).find("locked") != std::string::npos && !hasLocked)
            return false;
        // Static, because the handle points at it and is still read after this call has returned.
        static const vyk::AnimSeq sequence{};
        msg.sequence = new vyk::AnimSeqHandle;
        msg.sequence->sequence = &sequence;
        return true;
    }
    std::vector<std::string> asked;
    bool hasLocked = true;
};

// A script side that keeps its activations.
class Script final : public InteractableScriptHook {
public:
    bool IsEnabled() override { return enabled; }
    bool IsLocked() override { return false; }
    vyk::String Name() override { return vyk::String::FromText("leverscript"); }
    void InvokeActivate() override { ++activations; }
    bool enabled = true;
    int32_t activations = 0;
};

// A tune image: the words, the target test's block at byte 16, then the text of the slot at word 0.
std::vector<uint8_t> TuneImage(const std::vector<int32_t>& words, const char* text, uint32_t testFlags)
{
    // At most four words fit in front of the block; the block's copy, done later, would overwrite
    // a fifth.
    std::vector<uint8_t> image(16 + sizeof(vyk::TargetTestTuneBlock), 0);
    std::memcpy(image.data(), words.data(), words.size() * sizeof(int32_t));
    vyk::TargetTestTuneBlock block{};
    // Spreads the mask over one entry per bit: a mask of 0x5 sets flags[0] and flags[2]. Bits from
    // 16 up are dropped.
    for (int32_t bit = 0; bit < 16; ++bit)
        block.flags[bit] = (testFlags >> bit) & 1;
    block.maxDistance = 40.0f;
    std::memcpy(image.data() + 16, &block, sizeof block);
    if (text) {
        // The text starts where the image ended before it grew, and that byte offset replaces
        // whatever word 0 the caller gave. Without a text, word 0 stays as given, which lets the
        // pushable tests put a cell size there.
        const int32_t at = int32_t(image.size());
        std::memcpy(image.data(), &at, sizeof at);
        image.insert(image.end(), text, text + std::strlen(text) + 1);
    }
    return image;
}

class InteractableBehaviorTest : public ::testing::Test {
protected:
    InteractableBehaviorTest()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        RegisterWorldBehaviors();
        behaviors->Register("user", vyk::CreateBehaviorOf<User>);
        AddClass("user", "user", {});
    }
    // This body runs before the members are destroyed, so the creatures go while the tick,
    // collision and behavior services are still up. The factories are removed after the creatures
    // made from them.
    ~InteractableBehaviorTest() override
    {
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
    }
    static void AddClass(const char* name, const char* behavior, const std::vector<uint8_t>& image)
    {
        void* copy = nullptr;
        if (!image.empty()) {
            // The factory keeps a bare pointer, while the vector passed in is often a temporary,
            // so the bytes get an allocation of their own. An empty image gives a null pointer and
            // size 0.
            copy = operator new(image.size());
            std::memcpy(copy, image.data(), image.size());
        }
        auto* factory = new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr,
                                            vyk::String::FromText(behavior), copy, vyk::String(), vyk::String(), {},
                                            nullptr, {});
        factory->SetTuneDataSize(int32_t(image.size()));
    }
    static Creature* Spawn(const char* className, const Vec3& at = {}, const char* name = "object")
    {
        return SpawnCreatureScaled(vyk::String::FromText(className), at, Vec3(), Vec3{1, 1, 1}, nullptr,
                                   vyk::String::FromText(name));
    }
    template <class Behavior>
    static Behavior* Of(Creature* creature)
    {
        // Null when the top behavior is of another type, so the type asked for must match the
        // behavior name the class was added with.
        return dynamic_cast<Behavior*>(creature->TopBehavior());
    }

    // Members are destroyed in reverse order: the services go first, then the message types, and
    // the symbols last.
    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    vyktest::ScopedService<vyk::CollisionManager, WallCollision> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
};

TEST_F(InteractableBehaviorTest, BothSayWhatTheyAreToThePlayersSearch)
{
    AddClass("lever", "interactable", {});
    AddClass("crate", "pushable", {});
    for (const auto& [className, type] : {std::pair{"lever", 8}, std::pair{"crate", 13}}) {
        Creature* object = Spawn(className);
        CreatureTypeMsg asked;
        EXPECT_TRUE(object->HandleMsg(asked));
        EXPECT_EQ(asked.type, type) << className;
        InteractTestMsg test;
        EXPECT_TRUE(object->HandleMsg(test));
        EXPECT_EQ(test.interactable, 1) << className;
        EXPECT_EQ(test.priority, 0) << className << ": the search passes over the message's -1";
    }
}

TEST_F(InteractableBehaviorTest, AnInteractableHandsItsUserTheSequenceOfItsNameTheTestAndTheFlag)
{
    // Word 1 comes back as the message's flag, 5 for the lever and 0 for the gate. Word 2 is 1 in
    // the gate alone and makes it start out locked.
    AddClass("lever", "interactable", TuneImage({0, 5, 0, 1}, "lever", vyk::TargetTest::kDistance));
    AddClass("gate", "interactable", TuneImage({0, 0, 1, 0}, "gate", 0));
    Creature* user = Spawn("user");
    struct Case {
        const char* name;
        const char* className;
        bool hasLocked;
        const char* asked;
        bool sequence;
        bool test;
        uint8_t flag;
    };
    // In the last case the user refuses the locked sequence. The message is still handled, but its
    // sequence stays null and the plain name is not tried instead.
    const Case cases[] = {
        {"the lever", "lever", true, "interact::lever", true, true, 5},
        {"the locked gate", "gate", true, "interact_locked::gate", true, false, 0},
        {"the locked gate, no locked sequence", "gate", false, "interact_locked::gate", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* object = Spawn(c.className);
        // One user serves all the cases, so the names asked for in the case before have to go.
        Of<User>(user)->asked.clear();
        Of<User>(user)->hasLocked = c.hasLocked;
        StartInteractMsg interact;
        interact.interactor = user;
        EXPECT_TRUE(object->HandleMsg(interact));
        EXPECT_EQ(Of<User>(user)->asked, (std::vector<std::string>{c.asked}));
        EXPECT_EQ(interact.sequence.Get() != nullptr, c.sequence);
        // An assertion that ends the test, since the lines below read through the pointer.
        ASSERT_EQ(interact.targetTest != nullptr, c.test);
        if (c.test) {
            EXPECT_EQ(interact.targetTest->flags & vyk::TargetTest::kDistance, vyk::TargetTest::kDistance);
            EXPECT_EQ(interact.targetTest->maxDistance, 40.0f);
        }
        EXPECT_EQ(interact.flag, c.flag);
    }
    // Unlocked by its script, the gate hands the plain sequence.
    Creature* gate = Spawn("gate");
    Of<InteractableBehavior>(gate)->SetLocked(false);
    Of<User>(user)->asked.clear();
    StartInteractMsg interact;
    interact.interactor = user;
    gate->HandleMsg(interact);
    EXPECT_EQ(Of<User>(user)->asked, (std::vector<std::string>{"interact::gate"}));
}

TEST_F(InteractableBehaviorTest, ActivationRunsTheScriptEvenWhenNotEnabledAndSaysSo)
{
    AddClass("lever", "interactable", {});
    Creature* lever = Spawn("lever", {}, "lever1");
    Script script;
    struct Case {
        bool hasScript;
        bool enabled;
        int32_t activations;
        const char* message;
    };
    // The script lives across the cases, so its activations add up: 1, then 2, and still 2 when no
    // script is set. The log names the script in the second case and the creature in the third.
    const Case cases[] = {
        {true, true, 1, nullptr},
        {true, false, 2, "Interactablescript object 'leverscript' was activated when not enabled"},
        {false, true, 2, "Interactablescript object 'lever1' has no script"},
    };
    for (const Case& c : cases) {
        script.enabled = c.enabled;
        Of<InteractableBehavior>(lever)->SetScript(c.hasScript ? &script : nullptr);
        // A new capture for each case, so the counts below cover this activation alone.
        LogCapture log;
        ActivateInteractableMsg activate;
        EXPECT_TRUE(lever->HandleMsg(activate));
        EXPECT_EQ(script.activations, c.activations);
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1) << log.All();
        } else {
            EXPECT_EQ(log.Count("Interactablescript"), 0) << log.All();
        }
    }
}

TEST_F(InteractableBehaviorTest, APushableMovesOneCellAwayOrTowardWhenTheCellIsClear)
{
    const float cell = 32.0f;
    // The tune words are integers, so the float's bits are copied over unchanged; a conversion
    // would store the number 32 instead.
    int32_t cellWord = 0;
    std::memcpy(&cellWord, &cell, sizeof cellWord);
    AddClass("crate", "pushable", TuneImage({cellWord, 1, 0, 0x80}, nullptr, 0));
    AddClass("flat", "pushable", {});
    // The user is 40 off in x and 5 off in y, yet the block moves along x alone: the larger offset
    // picks the axis.
    Creature* user = Spawn("user", {-40.0f, 5.0f, 0.0f});
    struct Case {
        const char* name;
        const char* className;
        float wallX;
        int32_t value;
        bool free;
        Vec3 end;
    };
    // A move ends at x = 32, but the wall at 40 still blocks it and the one at 60 does not, so the
    // probe reaches past the block's new position. Without a cell size the block does not move,
    // though both messages are handled.
    const Case cases[] = {
        {"pushed away", "crate", 1e9f, PushableBehavior::kAway, true, {32.0f, 0.0f, 0.0f}},
        {"pulled toward", "crate", 1e9f, PushableBehavior::kToward, true, {-32.0f, 0.0f, 0.0f}},
        {"a wall in the next cell", "crate", 40.0f, PushableBehavior::kAway, false, {}},
        {"a wall beyond the next cell", "crate", 60.0f, PushableBehavior::kAway, true, {32.0f, 0.0f, 0.0f}},
        {"no cell size", "flat", 1e9f, PushableBehavior::kAway, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collision->wallX = c.wallX;
        Creature* block = Spawn(c.className);
        GridMoveQueryMsg query;
        query.mover = user;
        query.direction = c.value;
        // The query must leave the block in place: had it moved the block as well, the push would
        // end at 64 and not at 32.
        EXPECT_TRUE(block->HandleMsg(query));
        EXPECT_EQ(query.canMove, c.free);
        PushPullMsg push;
        push.player = user;
        push.value = c.value;
        EXPECT_TRUE(block->HandleMsg(push));
        EXPECT_EQ(block->Position(), c.end);
        block->SetPosition({});
    }
    // Calling front() on an empty vector is undefined, so the test ends here if no probe was made.
    ASSERT_FALSE(collision->masks.empty());
    EXPECT_EQ(collision->masks.front(), 0x80u);
    // No interactor is set: a pushable takes the message without one. The flag it answers, 1, is
    // the crate's word 1.
    StartInteractMsg interact;
    Creature* crate = Spawn("crate");
    EXPECT_TRUE(crate->HandleMsg(interact));
    EXPECT_EQ(interact.flag, 1);
    EXPECT_EQ(interact.targetTest, nullptr);
}

} // namespace interacttest
