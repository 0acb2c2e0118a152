/*
 * Checks how a PAttrSet is built from prototype attributes and how its state travels to and from a
 * KeywordTable. The fixture owns four prototypes and makes sets from them; a set is one memory
 * block with its own clones, so a test can change a set and leave the prototypes alone. One test
 * looks at the block's layout and enable states, one reads a table per case into a fresh set, and
 * one writes a set and reads the table back into another. Items are fetched by index and cast, so
 * the order of the prototype list matters throughout.
 */
#include "tests/support/SymbolScope.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/tests/effect/TestAttrs.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using namespace efftest;
using vyk::KeywordTable;
using vyk::PAttrSet;
using vyk::Symbol;

Symbol Key(const char* text) { return Symbol::FromText(text); }

// The prototypes of one set: always on, a stop rule, a life range, a gravity vector.
struct Prototypes {
    // The parameter's own default is 1, as the read case with a missing parameter shows. A
    // prototype value of 7 lets a test tell a kept value from a default.
    Prototypes() { stop.stopTime = 7.0f; }

    PreSimAttr preSim;
    StopAttr stop;
    LifeAttr life;
    GravityAttr gravity;
    // The position here is the index of the clone in the set. The pointers lead to members of this
    // same object, so a copy of Prototypes would still list the attributes of the original.
    PAttr* list[4] = {&preSim, &stop, &life, &gravity};
};

class PAttrSetTest : public SymbolFixture {
protected:
    // Notes each set as it is made, so that TearDown frees it even when an ASSERT leaves the test
    // early. A test must not free the set itself.
    PAttrSet* MakeSet()
    {
        PAttrSet* set = PAttrSet::Create(prototypes.list, 4);
        sets.push_back(set);
        return set;
    }
    void TearDown() override
    {
        for (PAttrSet* set : sets)
            PAttrSet::Free(set);
    }

    Prototypes prototypes;
    std::vector<PAttrSet*> sets;
};

TEST_F(PAttrSetTest, BlockHoldsClonesAtReservedOffsetsWithAlwaysOnAttributesEnabled)
{
    // Enabled before the set is made, because the clones take over the state their prototypes have
    // at that moment. With the always-on attribute first, the presence becomes "1010".
    prototypes.life.enabled = true;
    PAttrSet* set = MakeSet();
    ASSERT_EQ(set->Count(), 4);
    const char* block = reinterpret_cast<const char*>(set);
    // Computed from the same list and count as the set itself, so it bounds the block in which the
    // clones must lie.
    const int32_t size = PAttrSet::BlockSize(prototypes.list, 4);
    const size_t alignment = vyk::Allocator::Default()->GetAlignment();
    for (int32_t i = 0; i < 4; ++i) {
        const char* item = reinterpret_cast<const char*>(set->Item(i));
        EXPECT_GT(item, block);
        EXPECT_LT(item, block + size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % alignof(void*), 0u);
        EXPECT_NE(set->Item(i), prototypes.list[i]);
    }
    // The last item is held to the allocator's alignment, counted from the start of the block; the
    // loop above asks of the items no more than pointer alignment.
    EXPECT_EQ((reinterpret_cast<const char*>(set->Item(3)) - block) % static_cast<ptrdiff_t>(alignment), 0);
    EXPECT_EQ(static_cast<StopAttr*>(set->Item(1))->stopTime, 7.0f);
    EXPECT_EQ(set->GetPresence(), "1010");
    // An enabled attribute has been prepared once by now, a disabled one not at all.
    EXPECT_EQ(static_cast<PreSimAttr*>(set->Item(0))->prepared, 1);
    EXPECT_EQ(static_cast<StopAttr*>(set->Item(1))->prepared, 0);
    // Both words start at 99, so the zero in the second proves that it was written. Position k of
    // the presence becomes bit k: "1010" has ones at 0 and 2, which gives 1 + 4 = 5.
    uint32_t bits[2] = {99, 99};
    set->GetPresenceBits(bits, 2);
    EXPECT_EQ(bits[0], 0b101u);
    EXPECT_EQ(bits[1], 0u);
    EXPECT_EQ(set->CountEventUsers(), 2);
}

// One table and the state the whole set must have after reading it. Values a case does not touch
// are listed too, so a read that spills over into another attribute fails.
struct ReadCase {
    const char* label;
    std::function<void(KeywordTable&)> fill;
    bool preSimOn;
    const char* preSimLabel;
    bool stopOn;
    float stopTime;
    bool kill;
    int32_t count;
    bool lifeOn;
    float life[2];
    bool gravityOn;
    float accel[3];
    float tintRed;
};

TEST_F(PAttrSetTest, ReadSetsEnableStatesAndValuesFromTheTable)
{
    // The stop time tells its three sources apart: 7 is the prototype's value, 5 comes from the
    // table and 1 is the parameter's default.
    const ReadCase cases[] = {
        {"empty table", [](KeywordTable&) {}, true, "none", false, 7.0f, true, 3, false, {1, 2}, false, {0, 0, -9.8f}, 1},
        {"enable key 0: disabled, parameters read",
         [](KeywordTable& t) {
             t.SetInt8(Key("effect.StopAtTime"), 0);
             t.SetFloat(Key("effect.StopAtTime.TStopTime"), 5.0f);
         },
         true, "none", false, 5.0f, true, 3, false, {1, 2}, false, {0, 0, -9.8f}, 1},
        {"no enable key: prototype values kept",
         [](KeywordTable& t) { t.SetFloat(Key("effect.StopAtTime.TStopTime"), 5.0f); },
         true, "none", false, 7.0f, true, 3, false, {1, 2}, false, {0, 0, -9.8f}, 1},
        {"enable key of another type counts as missing",
         [](KeywordTable& t) {
             t.SetInt32(Key("effect.StopAtTime"), 1);
             t.SetFloat(Key("effect.StopAtTime.TStopTime"), 5.0f);
         },
         true, "none", false, 7.0f, true, 3, false, {1, 2}, false, {0, 0, -9.8f}, 1},
        {"missing parameter takes its default, not the held value",
         [](KeywordTable& t) {
             // A nonzero byte other than 1 enables as well. Since the enable key is there, the
             // absent TStopTime becomes 1 and not the 7 held before.
             t.SetInt8(Key("effect.StopAtTime"), 3);
             t.SetInt8(Key("effect.StopAtTime.TKill"), 0);
             t.SetInt32(Key("effect.StopAtTime.TCount"), 9);
         },
         true, "none", true, 1.0f, false, 9, false, {1, 2}, false, {0, 0, -9.8f}, 1},
        {"always-on attribute ignores its enable key",
         [](KeywordTable& t) {
             t.SetInt8(Key("effect.PreSimTime"), 0);
             t.SetString(Key("effect.PreSimTime.TLabel"), String::FromText("fire"));
         },
         true, "fire", false, 7.0f, true, 3, false, {1, 2}, false, {0, 0, -9.8f}, 1},
        {"vector with two elements takes its whole default",
         [](KeywordTable& t) {
             t.SetInt8(Key("effect.Gravity"), 1);
             const float two[2] = {4.0f, 5.0f};
             // The range has two elements where TAccel needs three, so the result is (0, 0, -9.8)
             // and not a mix such as (4, 5, -9.8). The tint beside it is still read.
             t.SetFloats(Key("effect.Gravity.TAccel"), two, two + 2);
             const float tint[4] = {0.5f, 0.25f, 0.125f, 1.0f};
             t.SetFloats(Key("effect.Gravity.TTint"), tint, tint + 4);
         },
         true, "none", false, 7.0f, true, 3, false, {1, 2}, true, {0, 0, -9.8f}, 0.5f},
        {"float pair read whole; a mistyped one takes its default",
         [](KeywordTable& t) {
             t.SetInt8(Key("effect.Lifetime"), 1);
             const float pair[2] = {3.0f, 4.0f};
             t.SetFloats(Key("effect.Lifetime.TLife"), pair, pair + 2);
             t.SetInt8(Key("effect.Gravity"), 1);
             t.SetInt32(Key("effect.Gravity.TAccel"), 2);
         },
         true, "none", false, 7.0f, true, 3, true, {3, 4}, true, {0, 0, -9.8f}, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        KeywordTable table;
        c.fill(table);
        // A new set for each case; one read twice would carry values of the case before.
        PAttrSet* set = MakeSet();
        set->Read(table, String::FromText("effect."));
        const auto* preSim = static_cast<PreSimAttr*>(set->Item(0));
        const auto* stop = static_cast<StopAttr*>(set->Item(1));
        const auto* life = static_cast<LifeAttr*>(set->Item(2));
        const auto* gravity = static_cast<GravityAttr*>(set->Item(3));
        EXPECT_EQ(preSim->enabled, c.preSimOn);
        EXPECT_EQ(preSim->label, c.preSimLabel);
        EXPECT_EQ(stop->enabled, c.stopOn);
        EXPECT_EQ(stop->stopTime, c.stopTime);
        EXPECT_EQ(stop->kill, c.kill);
        EXPECT_EQ(stop->count, c.count);
        EXPECT_EQ(life->enabled, c.lifeOn);
        EXPECT_EQ(life->life[0], c.life[0]);
        EXPECT_EQ(life->life[1], c.life[1]);
        EXPECT_EQ(gravity->enabled, c.gravityOn);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(gravity->accel[k], c.accel[k]);
        EXPECT_EQ(gravity->tint[0], c.tintRed);
    }
}

TEST_F(PAttrSetTest, WriteThenReadGivesTheSameStatesAndValues)
{
    PAttrSet* source = MakeSet();
    auto* stop = static_cast<StopAttr*>(source->Item(1));
    stop->enabled = false;
    stop->stopTime = 5.0f;
    stop->kill = false;
    stop->count = -4;
    auto* life = static_cast<LifeAttr*>(source->Item(2));
    life->enabled = true;
    life->life[0] = 0.5f;
    life->life[1] = 0.75f;
    auto* gravity = static_cast<GravityAttr*>(source->Item(3));
    // Gravity stays disabled, yet its changed value must survive the trip, just like those of the
    // stop attribute.
    gravity->accel[1] = 2.0f;
    static_cast<PreSimAttr*>(source->Item(0))->label = String::FromText("smoke");

    KeywordTable table;
    source->Write(table, String::FromText("effect."));
    // A value no writer stores, so the 0 found below must come from the table.
    int8_t flag = 9;
    EXPECT_FALSE(table.GetInt8(Key("effect.PreSimTime"), flag)) << "always-on attributes have no enable key";
    ASSERT_TRUE(table.GetInt8(Key("effect.StopAtTime"), flag));
    EXPECT_EQ(flag, 0);
    float stopTime = 0.0f;
    ASSERT_TRUE(table.GetFloat(Key("effect.StopAtTime.TStopTime"), stopTime)) << "disabled parameters are written";
    EXPECT_EQ(stopTime, 5.0f);

    // Starts from the prototypes again (stop time 7, life disabled), so the values checked below
    // can only have come through the table.
    PAttrSet* copy = MakeSet();
    copy->Read(table, String::FromText("effect."));
    const auto* stopCopy = static_cast<StopAttr*>(copy->Item(1));
    EXPECT_FALSE(stopCopy->enabled);
    EXPECT_EQ(stopCopy->stopTime, 5.0f);
    EXPECT_FALSE(stopCopy->kill);
    EXPECT_EQ(stopCopy->count, -4);
    const auto* lifeCopy = static_cast<LifeAttr*>(copy->Item(2));
    EXPECT_TRUE(lifeCopy->enabled);
    EXPECT_EQ(lifeCopy->life[0], 0.5f);
    EXPECT_EQ(lifeCopy->life[1], 0.75f);
    const auto* gravityCopy = static_cast<GravityAttr*>(copy->Item(3));
    EXPECT_FALSE(gravityCopy->enabled);
    EXPECT_EQ(gravityCopy->accel[1], 2.0f);
    EXPECT_EQ(gravityCopy->accel[2], -9.8f);
    EXPECT_EQ(static_cast<PreSimAttr*>(copy->Item(0))->label, "smoke");
}

} // namespace
