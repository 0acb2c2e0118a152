/*
 * Drives a behavior manager through a table of calls and checks each answer together with the
 * message it prints. The rows run in order on one manager, so later rows rely on what earlier ones
 * registered. Counts and name positions are checked at the end, which shows that refused names
 * took no place.
 */
#include "vykScene/behavior/BehaviorManager.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

vyk::Behavior* FirstDoor() { return nullptr; }
vyk::Behavior* SecondDoor() { return nullptr; }
vyk::Behavior* StaticDoor() { return nullptr; }

// Registered during static initialisation, before the test creates its manager, so the test can
// check that such names reach a manager made later.
const vyk::StaticBehaviorRegistration staticDoor("StaticDoor", StaticDoor);

enum class Step { Register, FindName, Fill, RegisterCreature, CreatureBehaviorName };

// One call on the manager, what it answers and the message it prints (none when empty).
struct ManagerCase {
    // Only the fields its step uses matter in a row: creator is what Register passes but what
    // FindName should answer, and added is read for Register alone.
    Step step;
    std::string name;
    vyk::BehaviorCreator creator;
    bool added;
    const char* printed;
    std::string behaviorName = "";
};

// 48 characters is the longest name accepted and 49 the first refused; 300 lies far beyond the
// limit.
const std::string kName48(48, 'x');
const std::string kName49(49, 'y');
const std::string kName300(300, 'z');

TEST(BehaviorManagerTest, RegistersLowerCasedNamesOnceWithinItsLimits)
{
    vyktest::ScopedService<vyk::BehaviorManager> manager;
    // The names registered at static initialisation come first.
    const int32_t first = manager->Count();
    ASSERT_GE(first, 1);
    EXPECT_EQ(manager->FindName("staticdoor"), StaticDoor);
    const ManagerCase cases[] = {
        {Step::Register, "Door", FirstDoor, true, ""},
        {Step::Register, "DOOR", SecondDoor, false, ""},
        {Step::FindName, "dOoR", FirstDoor, true, ""},
        {Step::FindName, "window", nullptr, false, ""},
        {Step::Register, kName48, SecondDoor, true, ""},
        {Step::FindName, kName48, SecondDoor, true, ""},
        {Step::Register, kName49, SecondDoor, false, "has a name which is too long"},
        {Step::FindName, kName49, nullptr, false, "has a name which is too long"},
        {Step::Register, kName300, SecondDoor, false, "has a name which is too long"},
        // Names up to the limit take their places; the next is one too many.
        {Step::Fill, "", nullptr, true, ""},
        {Step::Register, "one_too_many", FirstDoor, false, "Too many behaviors registered with the behavior manager"},
        {Step::RegisterCreature, "guard", nullptr, true, "", "toplevelai"},
        {Step::RegisterCreature, "guard", nullptr, true, "", "toplevelai"},
        {Step::RegisterCreature, "guard", nullptr, true,
         "guard creature was registered twice, first with a behavior name of toplevelai and later with a behavior "
         "name of charmed",
         "charmed"},
        {Step::CreatureBehaviorName, "guard", nullptr, true, "", "charmed"},
        {Step::CreatureBehaviorName, "archer", nullptr, true, "", ""},
    };
    for (const ManagerCase& c : cases) {
        // A fresh capture for each row keeps one row's message from counting for the next.
        LogCapture output;
        const char* name = c.name.c_str();
        switch (c.step) {
        case Step::Register:
            EXPECT_EQ(manager->Register(name, c.creator), c.added) << name;
            break;
        case Step::FindName:
            EXPECT_EQ(manager->FindName(name), c.creator) << name;
            break;
        case Step::Fill:
            // The index in the name keeps the fillers distinct, since a repeated name would be
            // refused. Starting at the current count makes the loop stop exactly at the limit.
            for (int32_t i = manager->Count(); i < vyk::BehaviorManager::kMaxNames; ++i)
                EXPECT_TRUE(manager->Register(("filler" + std::to_string(i)).c_str(), FirstDoor));
            break;
        case Step::RegisterCreature:
            manager->RegisterCreature(vyk::String::FromText(name), vyk::String::FromText(c.behaviorName.c_str()));
            break;
        case Step::CreatureBehaviorName:
            EXPECT_EQ(manager->GetCreatureBehaviorName(vyk::String::FromText(name)), c.behaviorName.c_str()) << name;
            break;
        }
        if (*c.printed)
            EXPECT_EQ(output.Count(c.printed), 1) << name << ": " << output.All();
        else
            EXPECT_TRUE(output.lines.empty()) << name << ": " << output.All();
    }
    EXPECT_EQ(manager->Count(), vyk::BehaviorManager::kMaxNames);
    // "Door" was stored in lower case. The refused "DOOR" left no gap, so the 48-character name
    // follows directly.
    EXPECT_STREQ(manager->NameAt(first), "door");
    EXPECT_EQ(manager->NameAt(first + 1), kName48);
}

} // namespace
