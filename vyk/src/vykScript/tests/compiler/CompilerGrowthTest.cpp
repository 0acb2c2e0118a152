// Reading and compiling grow with the input: each input below, made twice as large, takes at most about
// twice the lookup steps to read and compile. A name looked up by walking what came before it (the
// members of a type, its super types, the prototypes or states read so far) would take four times as
// many.

#include "vykScript/tests/compiler/CompilerTestSupport.h"

#include <ostream>
#include <string>

namespace {

struct GrowthCase {
    const char* name;
    // The text is the head, then the repeated part once for each item from 1 on, then the tail. In the
    // repeated part "#" stands for the item's number and "@" for the number before it.
    const char* head;
    const char* each;
    const char* tail;
    // The type to find compiled: "#" the last item's number.
    const char* last;
    int32_t items;
};

const GrowthCase kGrowthCases[] = {
    // Each type redeclares the first one's member and reads it.
    {"inheritance depth", "script S0 { data int d0; }\n",
     "script S# : S@ { data int d#; data int d0; sequence start() { set d# = d0; } }\n", "", "S#", 1000},
    {"functions", "script S\n{\n function int f0() { return 0; }\n", " function int f#() { return f@(); }\n", "}\n",
     "S", 2000},
    {"states", "script S\n{\nSt0:\n sequence start() { branch St0; }\n", "St#:\n sequence start() { branch St@; }\n",
     "}\n", "S", 2000},
    {"data members", "script S\n{\n data int d0;\n", " data int d#;\n", " sequence start() { set d0 = d1; }\n}\n",
     "S", 2000},
    {"scripts", "script S0 { data int x; }\n", "script S# { data int x; sequence start() { set x = #; } }\n", "",
     "S#", 2000},
    {"locals", "script S\n{\n sequence start()\n  data int l0;\n", "  data int l#;\n", " { set l0 = l1; }\n}\n", "S",
     2000},
    {"enumeration entries", "script S\n{\n enum K { V0", ", V#", " }\n data K kind = V#;\n}\n", "S", 4000},
};

void PrintTo(const GrowthCase& growthCase, std::ostream* out) { *out << growthCase.name; }

std::string Numbered(std::string text, int32_t number)
{
    for (const auto& [mark, by] : {std::pair{'#', number}, std::pair{'@', number - 1}}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, 1, std::to_string(by));
    }
    return text;
}

class CompilerGrowthTest : public CompilerTest, public testing::WithParamInterface<GrowthCase> {
protected:
    // The lookup steps of reading and compiling the case with that many items.
    uint64_t Steps(int32_t items)
    {
        const GrowthCase& c = GetParam();
        std::string text = c.head;
        for (int32_t i = 1; i < items; ++i)
            text += Numbered(c.each, i);
        text += Numbered(c.tail, items - 1);
        manager->LookupStepCount() = 0;
        EXPECT_EQ(Compile(text), "");
        const uint64_t steps = manager->LookupStepCount();
        const vyk::ScriptType* last = Type(Numbered(c.last, items - 1));
        EXPECT_TRUE(last && last->IsCompiled()) << items;
        packages.clear();
        return steps;
    }
};

TEST_P(CompilerGrowthTest, TwiceTheInputTakesAtMostTwiceTheLookups)
{
    const uint64_t once = Steps(GetParam().items);
    const uint64_t twice = Steps(2 * GetParam().items);
    EXPECT_LE(double(twice), 2.1 * double(once)) << once << " steps, then " << twice;
}

INSTANTIATE_TEST_SUITE_P(Inputs, CompilerGrowthTest, testing::ValuesIn(kGrowthCases),
                         [](const testing::TestParamInfo<GrowthCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += *c == ' ' ? '_' : *c;
                             return name;
                         });

} // namespace
