/*
 * Compares the compiled response table with a rule-by-rule evaluation, first over the shared grid
 * of facts, then with one field at a time pushed outside it, and last with a few answers written
 * out by hand. Describe turns both answers into text before they are compared, so a mismatch shows
 * every field, with the facts or the case name that caused it beside it.
 */
#include "game/scriptclasses/monster/MonsterResponseTable.h"

#include "tests/support/MonsterResponseChain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using MonsterResponse::Answer;
using MonsterResponse::Facts;
using MonsterResponse::Who;

// Floats go through std::to_string, which keeps six decimals, so priorities closer together than
// that compare as equal.
std::string Describe(const Answer& a)
{
    return std::to_string(a.valid) + " " + std::to_string(a.aiState) + " " + std::to_string(int(a.target)) + " " +
           std::to_string(a.priority) + " " + std::to_string(a.force) + " remember " + std::to_string(int(a.remember));
}

std::string Describe(const Facts& f)
{
    return "kind " + std::to_string(f.monsterKind) + " sense " + std::to_string(f.sense) + " state " +
           std::to_string(f.state) + " type " + std::to_string(f.type) + (f.hostileType ? " hostile" : "") +
           " at " + std::to_string(f.distance) + " other " + std::to_string(f.hasOther) + std::to_string(f.otherIsSelf) +
           std::to_string(f.otherInSight) + std::to_string(f.otherDown) + (f.ignoreEverything ? " ignoring" : "");
}

TEST(MonsterResponseTableTest, TheTableAnswersAsTheRulesReadOverTheWholeGrid)
{
    int32_t answered = 0;
    for (const Facts& f : monstertest::ResponseGrid()) {
        const Answer table = MonsterResponse::Respond(f);
        const Answer chain = monstertest::RespondByChain(f);
        ASSERT_EQ(Describe(table), Describe(chain)) << Describe(f);
        answered += table.valid ? 1 : 0;
    }
    // Without this the loop would also pass if both sides answered nothing for every set of facts.
    EXPECT_GT(answered, 0);
}

// Kinds, senses and states outside the grid share one place of the compiled table, which only rows covering
// any value may match; each is checked against the rules one field at a time.
TEST(MonsterResponseTableTest, ValuesOutsideTheGridAnswerAsTheRulesRead)
{
    const int32_t outside[] = {-1, -7, 8, 28, 31, 32, 40, INT32_MIN, INT32_MAX};
    int32_t checked = 0;
    for (const Facts& base : monstertest::ResponseGrid()) {
        // The bases are cut down to low kinds and senses and three states because each one kept
        // costs 27 checks: nine values in three fields.
        if (base.monsterKind > 1 || base.sense > 1 || (base.state != 2 && base.state != 12 && base.state != 17))
            continue;
        for (int32_t value : outside)
            for (int32_t field = 0; field < 3; ++field) {
                // A fresh copy for each check keeps the other two fields at their grid values.
                Facts f = base;
                (field == 0 ? f.monsterKind : field == 1 ? f.sense : f.state) = value;
                ASSERT_EQ(Describe(MonsterResponse::Respond(f)), Describe(monstertest::RespondByChain(f)))
                    << Describe(f);
                ++checked;
            }
    }
    EXPECT_GT(checked, 0);
}

TEST(MonsterResponseTableTest, TheRulesEdgesAnswerAsTheyShould)
{
    const auto guardSees = [](int32_t state, float distance) {
        Facts f;
        f.monsterKind = 1;
        f.sense = MonsterResponse::kSeen;
        f.type = 3;
        f.state = state;
        f.distance = distance;
        return f;
    };
    Facts ignoring = guardSees(12, 100.0f);
    ignoring.ignoreEverything = true;
    Facts hostile = guardSees(0, 900.0f);
    hostile.type = 0;
    hostile.hostileType = true;
    Facts attacker = guardSees(17, 900.0f);
    attacker.type = 0;
    Facts senseless = guardSees(2, 10.0f);
    senseless.monsterKind = 6;
    // An empty Answer is compared in full too, so facts that no row matches have to give back the
    // defaults and not just a cleared valid. The pair at 255 and 256 pins the edge of a distance
    // band: the first gives state 2 at priority 3, the second gives nothing.
    const struct {
        const char* name;
        Facts facts;
        Answer answer;
    } cases[] = {
        {"a fight seen at any distance", guardSees(12, 5000.0f), {true, 7, Who::Source, 7.0f, false, Who::None}},
        {"a creature of state 11 at 255", guardSees(11, 255.0f), {true, 2, Who::Source, 3.0f, false, Who::None}},
        {"and at 256", guardSees(11, 256.0f), {}},
        {"ignoring everything", ignoring, {true, 0, Who::None, 250.0f, false, Who::None}},
        {"a hostile player", hostile, {true, 7, Who::Source, 7.5f, false, Who::None}},
        {"an attacking player, remembered", attacker, {true, 7, Who::Source, 7.5f, false, Who::Source}},
        {"the senseless kind", senseless, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(MonsterResponse::Respond(c.facts)), Describe(c.answer)) << c.name;
}

} // namespace
