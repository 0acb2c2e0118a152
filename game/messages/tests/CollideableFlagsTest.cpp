/*
 * Checks how the result of a collision probe is read: whether the thing hit is a platform or a
 * pressure plate, and whether its surface burns or refuses a ledge grab. The first two questions
 * give back the creature that was hit, or null, while the surface questions are plain yes or no.
 * Hits are put together by hand from a collideable and an attribute, and the fixture supplies the
 * script manager and creatures that the platform question needs.
 */
#include "game/messages/CollideableFlags.h"

#include "tests/support/LogCapture.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"

#include <gtest/gtest.h>

#include <memory>

namespace collideabletest {

// An attribute whose keyword table holds the flags given, each as true.
std::unique_ptr<vyk::CollisionPrimAttr> Attribute(std::initializer_list<const char*> flags)
{
    // An empty list gives an attribute without flags, which the tests keep apart from a hit that
    // has no attribute at all.
    vyk::KeywordTable table;
    for (const char* flag : flags)
        table.SetInt8(vyk::Symbol::FromText(flag), 1);
    return std::make_unique<vyk::CollisionPrimAttr>(table);
}

// Either pointer may be null: a null collideable stands for a hit on something that is not a
// creature.
vyk::ProbeResult Hit(vyk::Collideable* collideable, const vyk::CollisionPrimAttr* attribute)
{
    vyk::ProbeResult result;
    result.collideable = collideable;
    result.primAttribute = attribute;
    return result;
}

class CollideableFlagsTest : public ::testing::Test {
protected:
    CollideableFlagsTest() : scripts(vyk::ScriptManager::Create()) { vyk::RegisterCommonMsgTypes(); }
    ~CollideableFlagsTest() override
    {
        // The creatures go before the script manager, since the scripted ones were given objects
        // made while it was running. The scopes are members, so they outlast this body.
        for (Creature* creature : made)
            delete creature;
        vyk::ScriptManager::Destroy();
    }
    Creature* Make(vyk::ScriptType* script = nullptr)
    {
        CreatureCreateInfo info;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        if (script)
            creature->AssignScript(new vyk::ScriptObject(script));
        made.push_back(creature);
        return creature;
    }

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    LogCapture messages;
    vyk::ScriptManager* scripts;
    // Holds each creature Make returns until the destructor deletes it. A test that deleted one
    // itself would cause a double delete.
    std::vector<Creature*> made;
};

TEST_F(CollideableFlagsTest, APlatformIsFlaggedOrRunsAPlatformScript)
{
    vyk::RefCountPtr<vyk::ScriptType> platform = ScriptTypeBuilder("platformscript").Build();
    // The lift script has the platform script as its parent and the door script has none, so only
    // the lift can pass by its script.
    vyk::RefCountPtr<vyk::ScriptType> lift = ScriptTypeBuilder("liftscript", platform.Get()).Build();
    vyk::RefCountPtr<vyk::ScriptType> door = ScriptTypeBuilder("doorscript").Build();
    const auto flagged = Attribute({"Platform"});
    const auto plain = Attribute({"FireSurface"});
    Creature* lifting = Make(lift.Get());
    Creature* opening = Make(door.Get());
    Creature* bare = Make();
    // Either the flag or the script is enough. The door creature counts as a platform once the hit
    // carries the flag, and the lift creature counts even with a null attribute.
    const struct {
        const char* what;
        Creature* creature;
        const vyk::CollisionPrimAttr* attribute;
        bool platform;
    } cases[] = {
        {"derived script, no flag", lifting, plain.get(), true},
        {"derived script, no attribute", lifting, nullptr, true},
        {"other script, flag", opening, flagged.get(), true},
        {"other script, no flag", opening, plain.get(), false},
        {"no script, flag", bare, flagged.get(), true},
        {"no script, no flag", bare, nullptr, false},
    };
    for (const auto& test : cases) {
        const vyk::ProbeResult hit = Hit(test.creature, test.attribute);
        EXPECT_EQ(GetPlatformCreature(hit), test.platform ? test.creature : nullptr) << test.what;
    }
    EXPECT_EQ(messages.Count("non-creature"), 0);
    // The flag is set but there is no creature to return, so the answer is null and a message is
    // logged. The same hit without the flag adds none, so the count stays at 1.
    EXPECT_EQ(GetPlatformCreature(Hit(nullptr, flagged.get())), nullptr);
    EXPECT_TRUE(messages.Has({"Found a non-creature collideable with 'Platform' flag."}));
    EXPECT_EQ(GetPlatformCreature(Hit(nullptr, plain.get())), nullptr);
    EXPECT_EQ(messages.Count("non-creature"), 1);
}

TEST_F(CollideableFlagsTest, PlatesFireAndLedgesAreReadFromTheHitAttribute)
{
    const auto plate = Attribute({"PressurePlate", "FireSurface", "NoEdgeGrab"});
    const auto none = Attribute({});
    Creature* creature = Make();
    EXPECT_EQ(GetPressurePlateCreature(Hit(creature, plate.get())), creature);
    EXPECT_EQ(GetPressurePlateCreature(Hit(creature, none.get())), nullptr);
    EXPECT_EQ(GetPressurePlateCreature(Hit(nullptr, plate.get())), nullptr);
    EXPECT_TRUE(messages.Has({"Found a non-creature collideable with 'PressurePlate' flag."}));
    // The surface questions look at the attribute alone, so a hit without a creature can still
    // answer yes.
    EXPECT_TRUE(IsFireSurface(Hit(nullptr, plate.get())));
    EXPECT_TRUE(IsNoEdgeGrabSurface(Hit(nullptr, plate.get())));
    EXPECT_FALSE(IsFireSurface(Hit(creature, none.get())));
    EXPECT_FALSE(IsFireSurface(Hit(creature, nullptr))) << "no attribute is never fire";
    EXPECT_FALSE(IsNoEdgeGrabSurface(Hit(creature, nullptr)));
}

} // namespace collideabletest
