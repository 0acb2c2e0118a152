/*
 * Runs single instructions or short groups of them in a frame of the function "run" and checks the
 * operand stack and storage they leave. Most tests list OpcodeCase entries for Check(), which
 * builds the Probe type once for its layout, lets Substitute() put offsets into the listing,
 * builds the type again and runs one update up to an added YIELD. The other tests overwrite code
 * words, compare a pointer on the stack, or check the opcode table without running code. Expected
 * values are 32-bit patterns, so F() and I() convert floats and signed ints.
 */
#include "vykScript/tests/ScriptVmTestSupport.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/vm/ScriptOpcode.h"
#include "vykSys/text/String.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>

using namespace vyk;

namespace {

uint32_t F(float value)
{
    // Copies the bits, where a cast would convert the value: F(2.5f) is 0x40200000. Comparing
    // patterns asks for exact results and also tells 0.0f from -0.0f.
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}
uint32_t I(int32_t value) { return uint32_t(value); }

// One listing run in a fresh frame of "probe", with the words it should leave on the operand stack
// (low 32 bits, bottom first) and the ints or bools it should leave in locals ("name") or in the
// object's data (".name"). "{name}" and "{.name}" in the listing stand for the offsets.
struct OpcodeCase {
    const char* name;
    std::string listing;
    std::vector<uint32_t> stack;
    // Empty by default, in which case only the stack is compared.
    std::map<std::string, uint32_t> storage = {};
};

class ScriptOpcodeTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        ScriptTypeBuilder other("Other");
        // value lies at offset 4, which the listings write out as LOAD_MEMBER_WORD 4, and 99 is
        // the number they expect to find there.
        other.Member("value", Int(), 99);
        otherType = Build(other);
        ScriptTypeBuilder sub("Special", otherType.Get());
        specialType = Build(sub);
    }
    void TearDown() override
    {
        // The types go before the base fixture is torn down, the subtype ahead of the type it is
        // derived from.
        specialType.Release();
        otherType.Release();
        ScriptVmTest::TearDown();
    }

    ScriptTypeBuilder Probe(const std::string& listing)
    {
        // Listings run against this one layout. count is 42 and flag is 1 from the start, which
        // some cases read without storing first. sum finds its result address at local offset 0, a
        // at 8 and b at 12; these offsets follow from its signature and have to change with it.
        ScriptTypeBuilder builder("Probe");
        builder.Member("count", Int(), 42)
            .Member("flag", Bool(), 1)
            .Member("name", Str())
            .Member("other", Ref("other"))
            .Member("numbers", ArrayOf(3, Int()))
            .Member("scores", MapOf(Int()))
            .Member("names", MapOf(Str()))
            .Member("friends", MapOf(Ref("other")))
            .Member("tables", ArrayOf(2, MapOf(Int())))
            .Function("run")
            .Function("sum", Int(), {{"a", Int()}, {"b", Int()}})
            .Body("run", "", listing,
                  {{"a", Int()}, {"b", Int()}, {"f", Float()}, {"flag", Bool()}, {"s", Str()}, {"t", Str()},
                   {"o", Ref("other")}, {"arr", ArrayOf(4, Int())}, {"strs", ArrayOf(2, Str())},
                   {"objs", ArrayOf(2, Ref("other"))}, {"m", MapOf(Int())}, {"maps", ArrayOf(2, MapOf(Int()))}})
            .Body("sum", "", "LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 8; LOAD_LOCAL_WORD 12; IADD; STORE_WORD; END");
        return builder;
    }

    // The listing with "{name}" replaced by the offset of that local and "{.name}" by that of the member.
    static std::string Substitute(std::string listing, const ScriptType* type, const ScriptMethod* method)
    {
        // Each replacement removes one pair of braces, so searching from the beginning again comes
        // to an end. With count at offset 4, LOAD_SELF_WORD {.count} becomes LOAD_SELF_WORD 4. A
        // leading dot selects the members, any other name the locals of the method.
        for (size_t open; (open = listing.find('{')) != std::string::npos;) {
            const size_t close = listing.find('}', open);
            const std::string name = listing.substr(open + 1, close - open - 1);
            uint32_t offset = 0;
            if (name[0] == '.') {
                offset = ScriptTypeBuilder::FindMember(type, name.substr(1))->offset;
            } else {
                for (const ScriptVariable& local : method->locals) {
                    if (local.name.canonical == ScriptTypeBuilder::Name(name).canonical)
                        offset = local.offset;
                }
            }
            listing.replace(open, close - open + 1, std::to_string(offset));
        }
        return listing;
    }

    // Runs the case up to a YIELD after it and checks the frame and the object.
    void Check(const OpcodeCase& test)
    {
        SCOPED_TRACE(test.name);
        // This type only supplies offsets. They hold for the second build because Probe() declares
        // the same members and locals each time and only the body of run differs.
        RefCountPtr<ScriptType> shape = Build(Probe("END"));
        // The YIELD keeps the frame alive behind the case; a frame that reached END would be gone,
        // and its stack and locals with it.
        const std::string listing =
            Substitute(test.listing, shape.Get(), ScriptTypeBuilder::FindMethod(shape.Get(), "run")) + "; YIELD; END";
        RefCountPtr<ScriptType> type = Build(Probe(listing));
        // A failed ASSERT leaves only this call of Check(), so the remaining cases of the test
        // still run.
        ASSERT_TRUE(type);
        ScriptObject object(type.Get());
        ScriptObject other(otherType.Get());
        // The reference member gets the handle of a live object, so LOAD_SELF_OBJECT {.other}
        // leads to an object whose value is 99. That object is declared before the thread and
        // therefore outlives it.
        ScriptTypeBuilder::FindMember(type.Get(), "other")
            ->type.AssignValue(object.Data() + ScriptTypeBuilder::FindMember(type.Get(), "other")->offset,
                               ScriptWord(other.GetHandle()));
        const ScriptMethod* run = ScriptTypeBuilder::FindMethod(type.Get(), "run");
        ScriptExec thread(nullptr, &object, run, 0, nullptr, nullptr);
        thread.Update(0);
        ScriptFrame* frame = thread.TopFrame();
        ASSERT_NE(frame, nullptr) << "the frame ended";
        // top is the index of the topmost word and -1 for an empty stack, for which the loop adds
        // nothing. Words are collected from the bottom, the order in which the cases list them.
        std::vector<uint32_t> stack;
        for (int32_t i = 0; i <= frame->top; ++i)
            stack.push_back(uint32_t(frame->stack[i]));
        EXPECT_EQ(stack, test.stack);
        for (const auto& [name, expected] : test.storage) {
            const bool member = name[0] == '.';
            const ScriptVariable* variable = member ? ScriptTypeBuilder::FindMember(type.Get(), name.substr(1)) : nullptr;
            for (const ScriptVariable& local : run->locals) {
                if (!member && local.name.canonical == ScriptTypeBuilder::Name(name).canonical)
                    variable = &local;
            }
            ASSERT_NE(variable, nullptr) << name;
            const uint8_t* slot = (member ? object.Data() : frame->locals) + variable->offset;
            // A bool takes one byte; reading a full int from its slot would take in the bytes that
            // follow it.
            const uint32_t value = variable->type.Size() == 1 ? *slot : LoadScriptInt(slot);
            EXPECT_EQ(value, expected) << name;
        }
    }

    RefCountPtr<ScriptType> otherType;
    RefCountPtr<ScriptType> specialType;
};

TEST_F(ScriptOpcodeTest, ConstantsLoadsAndAddresses)
{
    // PUSH_INT has a signed 24-bit operand, so -8388608 and 8388607 are its ends, and wider values
    // need PUSH_WORD. In the null case the fifth 0 comes from the local {o}, which was never set.
    // ADDR_MEMBER on null gives 0 and not 4, so a store through it is dropped like those in the
    // next case, which still take both words off the stack. ADDR_IND 4 on numbers addresses its
    // second int.
    const OpcodeCase cases[] = {
        {"PUSH_INT of operand 0xFFFFFF is -1", "PUSH_INT -1; PUSH_INT 8388607; PUSH_INT -8388608",
         {I(-1), I(8388607), I(-8388608)}},
        {"PUSH_WORD carries the next word", "PUSH_WORD 0x12345678; PUSH_WORD 2.5f", {0x12345678u, F(2.5f)}},
        {"POP drops the top", "PUSH_INT 1; PUSH_INT 2; POP", {1}},
        {"STMT does nothing", "STMT 7", {}},
        {"local byte and word loads", "ADDR_LOCAL {a}; PUSH_INT 300; STORE_WORD; ADDR_LOCAL {flag}; PUSH_INT 1; "
                                      "STORE_BYTE; LOAD_LOCAL_WORD {a}; LOAD_LOCAL_BYTE {flag}",
         {300, 1}, {{"a", 300}, {"flag", 1}}},
        {"self loads see initial values", "LOAD_SELF_WORD {.count}; LOAD_SELF_BYTE {.flag}", {42, 1}},
        {"self stores", "ADDR_SELF {.count}; PUSH_INT 7; STORE_WORD", {}, {{".count", 7}}},
        {"member loads through a reference", "LOAD_SELF_OBJECT {.other}; LOAD_MEMBER_WORD 4", {99}},
        {"member stores through a reference",
         "LOAD_SELF_OBJECT {.other}; ADDR_MEMBER 4; PUSH_INT 5; STORE_WORD; LOAD_SELF_OBJECT {.other}; "
         "LOAD_MEMBER_WORD 4",
         {5}},
        {"member loads of null give 0",
         "PUSH_INT 0; LOAD_MEMBER_WORD 4; PUSH_INT 0; LOAD_MEMBER_BYTE 4; PUSH_INT 0; ADDR_MEMBER 4; "
         "PUSH_INT 0; LOAD_MEMBER_OBJECT 4; LOAD_LOCAL_OBJECT {o}",
         {0, 0, 0, 0, 0}},
        {"a store through a null address does nothing", "PUSH_INT 0; PUSH_INT 5; STORE_WORD; PUSH_INT 0; PUSH_INT 5; "
                                                        "STORE_BYTE; PUSH_INT 0; PUSH_INT 0; STORE_OBJECT",
         {}},
        {"indirect loads", "ADDR_SELF {.numbers}; ADDR_IND 4; PUSH_INT 8; STORE_WORD; ADDR_SELF {.numbers}; "
                           "LOAD_IND_WORD 4; ADDR_SELF 0; LOAD_IND_BYTE {.flag}; PUSH_INT 0; LOAD_IND_WORD 4; "
                           "PUSH_INT 0; ADDR_IND 4",
         {8, 1, 0, 0}},
    };
    // Each case gets a freshly built type and new objects, so none sees what another one stored.
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, ArraysAndTheirBounds)
{
    // BOUNDS 4 checks the index on top of the stack. For 4 and for -1 the INDEX_WORD behind it
    // reads 0, and INDEX_ADDR gives an address whose store is dropped. INDEX_ADDR and INDEX_WORD
    // take the element size: 4 for ints, 8 for strings and references. The byte case treats the
    // object's data as a byte array and uses the offset of flag as index. objs[1] leads to 99,
    // while objs[0], never set, reads 0, as does a null base.
    const OpcodeCase cases[] = {
        {"store and read an element",
         "ADDR_LOCAL {arr}; PUSH_INT 2; BOUNDS 4; INDEX_ADDR 4; PUSH_INT 9; STORE_WORD; "
         "ADDR_LOCAL {arr}; PUSH_INT 2; BOUNDS 4; INDEX_WORD 4",
         {9}},
        {"an index equal to the length reads 0 and stores nothing",
         "ADDR_LOCAL {arr}; PUSH_INT 4; BOUNDS 4; INDEX_ADDR 4; PUSH_INT 9; STORE_WORD; "
         "ADDR_LOCAL {arr}; PUSH_INT 4; BOUNDS 4; INDEX_WORD 4; ADDR_LOCAL {arr}; PUSH_INT -1; BOUNDS 4; INDEX_WORD 4",
         {0, 0}, {{"b", 0}}},
        {"byte elements", "ADDR_SELF 0; PUSH_INT {.flag}; INDEX_BYTE; PUSH_INT 0; PUSH_INT 1; INDEX_BYTE", {1, 0}},
        {"object elements read their targets",
         "ADDR_LOCAL {objs}; PUSH_INT 1; INDEX_ADDR 8; LOAD_SELF_OBJECT {.other}; STORE_OBJECT; "
         "ADDR_LOCAL {objs}; PUSH_INT 1; INDEX_OBJECT; LOAD_MEMBER_WORD 4; ADDR_LOCAL {objs}; PUSH_INT 0; "
         "INDEX_OBJECT; PUSH_INT 0; PUSH_INT 0; INDEX_OBJECT",
         {99, 0, 0}},
        {"string elements are pointer-sized words",
         "ADDR_LOCAL {strs}; PUSH_INT 1; INDEX_ADDR 8; PUSH_STRING \"12\"; STORE_STRING; "
         "ADDR_LOCAL {strs}; PUSH_INT 1; INDEX_WORD 8; S2I",
         {12}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

// Strings are read back through S2I because a string on the operand stack is an address, which no
// expected value could name.
TEST_F(ScriptOpcodeTest, StoresAndCopies)
{
    // The destination address is pushed before the source. COPY_BYTES counts bytes: 12 moves three
    // of the four ints in arr, which fills numbers, so numbers[1] becomes 6. COPY_STRINGS and
    // COPY_OBJECTS count elements instead. The copies to address 0 at the end of two cases show
    // that nothing is written and that both words still leave the stack.
    const OpcodeCase cases[] = {
        {"STORE_STRING assigns the text; a null text stores nothing",
         "ADDR_LOCAL {s}; PUSH_STRING \"7\"; STORE_STRING; ADDR_LOCAL {s}; PUSH_INT 0; STORE_STRING; "
         "LOAD_LOCAL_WORD {s}; S2I",
         {7}},
        {"COPY_BYTES copies plain arrays",
         "ADDR_LOCAL {arr}; PUSH_INT 1; BOUNDS 4; INDEX_ADDR 4; PUSH_INT 6; STORE_WORD; "
         "ADDR_SELF {.numbers}; ADDR_LOCAL {arr}; COPY_BYTES 12; ADDR_SELF {.numbers}; PUSH_INT 1; INDEX_WORD 4; "
         "PUSH_INT 0; ADDR_LOCAL {arr}; COPY_BYTES 4",
         {6}},
        {"COPY_STRINGS assigns element by element",
         "ADDR_SELF {.name}; PUSH_STRING \"3\"; STORE_STRING; ADDR_LOCAL {strs}; ADDR_SELF {.name}; COPY_STRINGS 1; "
         "ADDR_LOCAL {strs}; PUSH_INT 0; INDEX_WORD 8; S2I",
         {3}},
        {"COPY_OBJECTS stores element by element",
         "ADDR_LOCAL {objs}; ADDR_SELF {.other}; COPY_OBJECTS 1; ADDR_LOCAL {objs}; PUSH_INT 0; INDEX_OBJECT; "
         "LOAD_MEMBER_WORD 4; PUSH_INT 0; ADDR_LOCAL {objs}; COPY_OBJECTS 2",
         {99}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, MapsByKey)
{
    // MAP_GET and MAP_ADDR take the map itself, loaded from its slot, while STORE_MAP takes the
    // address of the destination slot and then the source map; COPY_MAPS takes two slot addresses.
    // INDEX_WORD 8 steps over map slots of pointer size. Storing a map onto itself has to keep its
    // entries: clearing the destination first would lose the 6. In the last case only tables[1]
    // has "b", so maps[0] reads 0, which shows that elements keep their places.
    const OpcodeCase cases[] = {
        {"MAP_GET of an absent key reads 0; MAP_ADDR makes the entry, keys keep their case",
         "LOAD_SELF_WORD {.scores}; PUSH_STRING \"a\"; MAP_GET; LOAD_SELF_WORD {.scores}; PUSH_STRING \"a\"; "
         "MAP_ADDR; PUSH_INT 5; STORE_WORD; LOAD_SELF_WORD {.scores}; PUSH_STRING \"a\"; MAP_GET; "
         "LOAD_SELF_WORD {.scores}; PUSH_STRING \"A\"; MAP_GET",
         {0, 5, 0}},
        {"a null map or key reads 0 and gives no address",
         "PUSH_INT 0; PUSH_STRING \"a\"; MAP_GET; LOAD_SELF_WORD {.scores}; PUSH_INT 0; MAP_GET; PUSH_INT 0; "
         "PUSH_STRING \"a\"; MAP_ADDR; LOAD_SELF_WORD {.scores}; PUSH_INT 0; MAP_ADDR; PUSH_INT 0; "
         "PUSH_STRING \"a\"; MAP_GET_OBJECT",
         {0, 0, 0, 0, 0}},
        {"MAP_GET_OBJECT reads the target of the stored reference",
         "LOAD_SELF_WORD {.friends}; PUSH_STRING \"x\"; MAP_ADDR; LOAD_SELF_OBJECT {.other}; STORE_OBJECT; "
         "LOAD_SELF_WORD {.friends}; PUSH_STRING \"x\"; MAP_GET_OBJECT; LOAD_MEMBER_WORD 4; "
         "LOAD_SELF_WORD {.friends}; PUSH_STRING \"y\"; MAP_GET_OBJECT",
         {99, 0}},
        {"string values are strings of their own",
         "LOAD_SELF_WORD {.names}; PUSH_STRING \"k\"; MAP_ADDR; PUSH_STRING \"12\"; STORE_STRING; "
         "LOAD_SELF_WORD {.names}; PUSH_STRING \"k\"; MAP_GET; S2I",
         {12}},
        {"STORE_MAP copies the entries: a change of the copy leaves the source as it was",
         "LOAD_SELF_WORD {.scores}; PUSH_STRING \"a\"; MAP_ADDR; PUSH_INT 5; STORE_WORD; "
         "ADDR_LOCAL {m}; LOAD_SELF_WORD {.scores}; STORE_MAP; LOAD_LOCAL_WORD {m}; PUSH_STRING \"a\"; MAP_ADDR; "
         "PUSH_INT 6; STORE_WORD; LOAD_SELF_WORD {.scores}; PUSH_STRING \"a\"; MAP_GET; "
         "LOAD_LOCAL_WORD {m}; PUSH_STRING \"a\"; MAP_GET",
         {5, 6}},
        {"STORE_MAP of null, of a map onto itself and into a null slot does nothing",
         "LOAD_LOCAL_WORD {m}; PUSH_STRING \"a\"; MAP_ADDR; PUSH_INT 6; STORE_WORD; ADDR_LOCAL {m}; PUSH_INT 0; "
         "STORE_MAP; ADDR_LOCAL {m}; LOAD_LOCAL_WORD {m}; STORE_MAP; PUSH_INT 0; LOAD_SELF_WORD {.scores}; "
         "STORE_MAP; LOAD_LOCAL_WORD {m}; PUSH_STRING \"a\"; MAP_GET",
         {6}},
        {"COPY_MAPS copies element by element",
         "ADDR_SELF {.tables}; PUSH_INT 1; INDEX_WORD 8; PUSH_STRING \"b\"; MAP_ADDR; PUSH_INT 7; STORE_WORD; "
         "ADDR_LOCAL {maps}; ADDR_SELF {.tables}; COPY_MAPS 2; ADDR_LOCAL {maps}; PUSH_INT 1; INDEX_WORD 8; "
         "PUSH_STRING \"b\"; MAP_GET; ADDR_LOCAL {maps}; PUSH_INT 0; INDEX_WORD 8; PUSH_STRING \"b\"; MAP_GET",
         {7, 0}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, IntegerArithmeticWrapsAndDividesWithoutTraps)
{
    // Results wrap at 32 bits: 0x10000 times 0x10000 is 2 to the 32nd, which leaves 0. Division by
    // 0 takes its result from the sign of the dividend: the lowest int for -5, 0 for 0, the
    // highest int for 7; the remainder is 0. The lowest int divided by -1 has no 32-bit result and
    // would be undefined in C++, so it wraps to itself. Comparisons push exactly 1 or 0, so two
    // true results also compare as equal ints.
    const OpcodeCase cases[] = {
        {"INEG", "PUSH_INT 5; INEG; PUSH_WORD 0x80000000; INEG", {I(-5), 0x80000000u}},
        {"IADD, ISUB and IMUL wrap", "PUSH_WORD 0x7FFFFFFF; PUSH_INT 1; IADD; PUSH_WORD 0x80000000; PUSH_INT 1; ISUB; "
                                      "PUSH_WORD 0x10000; PUSH_WORD 0x10000; IMUL",
         {0x80000000u, 0x7FFFFFFFu, 0}},
        {"IDIV truncates", "PUSH_INT -7; PUSH_INT 2; IDIV; PUSH_INT 7; PUSH_INT -2; IDIV", {I(-3), I(-3)}},
        {"IDIV by 0", "PUSH_INT -5; PUSH_INT 0; IDIV; PUSH_INT 0; PUSH_INT 0; IDIV; PUSH_INT 7; PUSH_INT 0; IDIV",
         {0x80000000u, 0, 0x7FFFFFFFu}},
        {"IDIV and IMOD of the lowest int by -1",
         "PUSH_WORD 0x80000000; PUSH_INT -1; IDIV; PUSH_WORD 0x80000000; PUSH_INT -1; IMOD", {0x80000000u, 0}},
        {"IMOD", "PUSH_INT -7; PUSH_INT 2; IMOD; PUSH_INT 7; PUSH_INT 0; IMOD", {I(-1), 0}},
        {"comparisons", "PUSH_INT -1; PUSH_INT 1; ILT; PUSH_INT 1; PUSH_INT 1; ILE; PUSH_INT 2; PUSH_INT 1; ILE; "
                        "PUSH_INT 3; PUSH_INT 3; IEQ",
         {1, 1, 0, 1}},
        {"two trues are equal as ints", "PUSH_INT 1; PUSH_INT 2; ILT; PUSH_INT 0; PUSH_INT 0; IEQ; IEQ", {1}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, FloatArithmeticAndDivisionByZero)
{
    // Division by 0 gives no infinity or NaN: -1 yields -FLT_MAX, 1 yields FLT_MAX, and 0 by 0
    // yields 0. The operands are sums of powers of two, such as 1.5 and 0.25, so the results are
    // exact and can be compared bit by bit. 0x7FC00000 is a NaN, which is not equal even to
    // itself.
    const OpcodeCase cases[] = {
        {"FNEG FADD FSUB FMUL", "PUSH_WORD 1.5f; FNEG; PUSH_WORD 1.5f; PUSH_WORD 2.0f; FADD; PUSH_WORD 1.5f; "
                                "PUSH_WORD 2.0f; FSUB; PUSH_WORD 1.5f; PUSH_WORD 2.0f; FMUL",
         {F(-1.5f), F(3.5f), F(-0.5f), F(3.0f)}},
        {"FDIV by 0", "PUSH_WORD -1.0f; PUSH_WORD 0.0f; FDIV; PUSH_WORD 1.0f; PUSH_WORD 0.0f; FDIV; "
                      "PUSH_WORD 0.0f; PUSH_WORD 0.0f; FDIV; PUSH_WORD 1.0f; PUSH_WORD 4.0f; FDIV",
         {F(-FLT_MAX), F(FLT_MAX), F(0.0f), F(0.25f)}},
        {"comparisons are false with NaN", "PUSH_WORD 0x7FC00000; PUSH_WORD 1.0f; FLT; PUSH_WORD 0x7FC00000; "
                                           "PUSH_WORD 0x7FC00000; FEQ; PUSH_WORD 1.0f; PUSH_WORD 1.0f; FLE; "
                                           "PUSH_WORD 1.0f; PUSH_WORD 2.0f; FLT",
         {0, 0, 1, 1}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, LogicStringsAndConversions)
{
    // Logic looks at the low byte only, so 0x100 counts as false and NOT makes it 1. SEQ heeds
    // case, and two null strings are not equal. B2I takes the byte as signed, so 0xFF becomes -1.
    // Numbers in text are read up to the first character that does not fit: "  -42xyz" gives -42
    // and " 2.5e1m" gives 25. Values out of range are clamped, 99999999999 to 0x7FFFFFFF and -1e39
    // to -FLT_MAX.
    const OpcodeCase cases[] = {
        {"NOT AND OR read the low byte", "PUSH_WORD 0x100; NOT; PUSH_INT 1; PUSH_INT 0; AND; PUSH_INT 1; "
                                         "PUSH_WORD 0x100; OR",
         {1, 0, 1}},
        {"SEQ", "PUSH_STRING \"ab\"; PUSH_STRING \"ab\"; SEQ; PUSH_STRING \"ab\"; PUSH_STRING \"AB\"; SEQ; "
                "PUSH_INT 0; PUSH_INT 0; SEQ",
         {1, 0, 0}},
        {"F2I truncates, saturates and reads NaN as 0",
         "PUSH_WORD 3.7f; F2I; PUSH_WORD -3.7f; F2I; PUSH_WORD 1e10f; F2I; PUSH_WORD -1e10f; F2I; "
         "PUSH_WORD 0x7FC00000; F2I",
         {3, I(-3), 0x7FFFFFFFu, 0x80000000u, 0}},
        {"F2B I2F I2B", "PUSH_WORD 0.5f; F2B; PUSH_WORD 0.0f; F2B; PUSH_INT -3; I2F; PUSH_INT 4; I2B; PUSH_INT 0; I2B",
         {1, 0, F(-3.0f), 1, 0}},
        {"B2I and B2F sign-extend the low byte", "PUSH_INT 1; B2I; PUSH_WORD 0xFF; B2I; PUSH_INT 1; B2F",
         {1, I(-1), F(1.0f)}},
        {"S2I reads like strtol, clamped", "PUSH_STRING \"  -42xyz\"; S2I; PUSH_STRING \"99999999999\"; S2I; "
                                          "PUSH_STRING \"x1\"; S2I; PUSH_INT 0; S2I",
         {I(-42), 0x7FFFFFFFu, 0, 0}},
        {"S2F reads like strtof, clamped", "PUSH_STRING \" 2.5e1m\"; S2F; PUSH_STRING \"-1e39\"; S2F; "
                                          "PUSH_STRING \"abc\"; S2F; PUSH_INT 0; S2F",
         {F(25.0f), F(-FLT_MAX), F(0.0f), F(0.0f)}},
        {"S2B", "PUSH_STRING \"\"; S2B; PUSH_STRING \"x\"; S2B; PUSH_INT 0; S2B", {0, 1, 0}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, AsTypeKeepsObjectsOfTheNamedTypeOrItsSubtypes)
{
    // AS_TYPE names the type by the canonical number of its name, so the listing receives that
    // number as decimal text. An object of another type is replaced by 0, which leaves one word on
    // the stack either way.
    const std::string key = std::to_string(ScriptTypeBuilder::Name("other").canonical);
    const std::string probe = std::to_string(ScriptTypeBuilder::Name("probe").canonical);
    const OpcodeCase cases[] = {
        {"the named type", "LOAD_SELF_OBJECT {.other}; AS_TYPE " + key + "; LOAD_MEMBER_WORD 4", {99}},
        {"an unrelated type", "LOAD_SELF_OBJECT {.other}; AS_TYPE " + probe, {0}},
        {"null", "PUSH_INT 0; AS_TYPE " + key, {0}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
    // A subtype's object stays.
    ScriptObject special(specialType.Get());
    // Tested through IsA() and not through a listing: Special is derived from Other, so it answers
    // to the name "other" as well.
    EXPECT_TRUE(special.IsA(ScriptTypeBuilder::Name("other").canonical));
}

TEST_F(ScriptOpcodeTest, JumpsCountFromTheWordAfterThem)
{
    // JUMP 1 stands at word 0 and counts from word 1, so it lands on word 2 and only the 2 is
    // pushed. In the second case the 0 jumps over PUSH_INT 1, while the 1 does not jump and lets 3
    // through. In the last case a goes 2, 1, 0; LOOP runs twice, and the third pass leaves through
    // JUMP_IF_FALSE, which pops its condition, so the stack ends up empty.
    const OpcodeCase cases[] = {
        {"JUMP skips", "JUMP 1; PUSH_INT 1; PUSH_INT 2", {2}},
        {"JUMP_IF_FALSE pops and jumps on false", "PUSH_INT 0; JUMP_IF_FALSE @skip; PUSH_INT 1; @skip: PUSH_INT 1; "
                                                  "JUMP_IF_FALSE @skip2; PUSH_INT 3; @skip2: PUSH_INT 4",
         {3, 4}},
        {"LOOP jumps back", "ADDR_LOCAL {a}; PUSH_INT 3; STORE_WORD; @top: ADDR_LOCAL {a}; LOAD_LOCAL_WORD {a}; "
                            "PUSH_INT -1; IADD; STORE_WORD; LOAD_LOCAL_WORD {a}; JUMP_IF_FALSE @out; LOOP @top; @out:",
         {}, {{"a", 0}}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, CallsWithoutATargetPopTheirWordsAndPushNothing)
{
    // The 5 at the bottom shows how much the call takes away: two arguments, the result address
    // and the receiver have to go, and the 5 has to stay. CALL_SELF needs no receiver on the
    // stack. Its result, 1 + 2 = 3, is not pushed by the call but written to b, from where the
    // listing loads it.
    const OpcodeCase cases[] = {
        {"a virtual call on null with two arguments and a result",
         "PUSH_INT 5; PUSH_INT 1; PUSH_INT 2; ADDR_LOCAL {b}; PUSH_INT 0; CALL_OBJECT_VIRTUAL sum", {5},
         {{"b", 0}}},
        {"a direct call on null", "PUSH_INT 5; PUSH_INT 1; PUSH_INT 2; ADDR_LOCAL {b}; PUSH_INT 0; CALL_OBJECT sum",
         {5}},
        {"a direct call on self returns through the result slot",
         "PUSH_INT 5; PUSH_INT 1; PUSH_INT 2; ADDR_LOCAL {b}; CALL_SELF sum; LOAD_LOCAL_WORD {b}", {5, 3}},
    };
    for (const OpcodeCase& test : cases)
        Check(test);
}

TEST_F(ScriptOpcodeTest, AWordBeyondTheInstructionSetIsSkipped)
{
    RefCountPtr<ScriptType> type = Build(Probe("PUSH_INT 1; STMT 0; PUSH_INT 2; YIELD; END"));
    ScriptMethod& run = const_cast<ScriptMethod&>(*ScriptTypeBuilder::FindMethod(type.Get(), "run"));
    // The word takes the place of STMT 0. Its opcode byte is 0x61, or 97, and it counts as one
    // word, so the code behind it stays in step and both pushes show up: the top index is 1 and
    // the word there is 2.
    run.code[1] = 0x61000000;
    ScriptObject object(type.Get());
    ScriptExec thread(nullptr, &object, &run, 0, nullptr, nullptr);
    thread.Update(0);
    ASSERT_NE(thread.TopFrame(), nullptr);
    EXPECT_EQ(thread.TopFrame()->top, 1);
    EXPECT_EQ(thread.TopFrame()->stack[1], 2u);
}

TEST_F(ScriptOpcodeTest, ACallWhoseNextWordNamesNothingEndsItsFrame)
{
    // Without the declaration not even the words to pop are known: the frame ends, nothing after it runs.
    RefCountPtr<ScriptType> shape = Build(Probe("END"));
    RefCountPtr<ScriptType> type = Build(Probe(Substitute("PUSH_INT 1; CALL_SELF_VIRTUAL 0 run; ADDR_SELF {.count}; PUSH_INT 7; STORE_WORD; "
                                  "YIELD; END",
                                  shape.Get(), ScriptTypeBuilder::FindMethod(shape.Get(), "run"))));
    ScriptMethod& run = const_cast<ScriptMethod&>(*ScriptTypeBuilder::FindMethod(type.Get(), "run"));
    // Makes sure that word 1 is the call before the word after it is overwritten.
    ASSERT_EQ(CodeOpcode(run.code[1]), kOpCallSelfVirtual);
    // This word is an index into the link table, and 1000 lies far beyond the links this short
    // listing makes.
    run.code[2] = 1000;
    ScriptObject object(type.Get());
    ScriptExec thread(nullptr, &object, &run, 0, nullptr, nullptr);
    thread.Update(0);
    EXPECT_EQ(thread.TopFrame(), nullptr);
    // 42 is the initial value of count, so the store of 7 behind the call has not run.
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 42);
}

TEST_F(ScriptOpcodeTest, PushStringHandsOutTheNameTableText)
{
    const int32_t id = Id("hello");
    // PUSH_STRING accepts the number of a name as well as quoted text.
    RefCountPtr<ScriptType> type = Build(Probe("PUSH_STRING " + std::to_string(id) + "; YIELD; END"));
    ScriptObject object(type.Get());
    ScriptExec thread(nullptr, &object, ScriptTypeBuilder::FindMethod(type.Get(), "run"), 0, nullptr, nullptr);
    thread.Update(0);
    // Compares addresses and not text: the stack word points to the manager's own String, so the
    // instruction makes no copy of it.
    EXPECT_EQ(reinterpret_cast<const String*>(thread.TopFrame()->stack[0]), &manager->GetName(id));
}

// The facts of one opcode agree with each other: its further words are the link words its fix-up
// rewrites (one for a native type, a declaration or a method, two for a super call), PUSH_WORD's literal
// aside; its mnemonic finds it again; and beyond the instruction set an opcode is one word with nothing
// to fix up.
TEST(ScriptOpcodeTableTest, EachOpcodesFactsAgree)
{
    for (int opcode = 0; opcode < 256; ++opcode) {
        const ScriptOpcodeInfo& info = OpcodeInfo(uint8_t(opcode));
        int links = 0;
        if (info.fixup == kFixNative || info.fixup == kFixDeclaration || info.fixup == kFixMethod)
            links = 1;
        else if (info.fixup == kFixSuperCall)
            links = 2;
        // The comparison adds 1 for PUSH_WORD alone, giving 1 + 0 + 1 = 2, while a super call
        // gives 1 + 2 + 0 = 3.
        EXPECT_EQ(info.length, 1 + links + (opcode == kOpPushWord)) << opcode;
        if (opcode >= kOpCount) {
            EXPECT_EQ(info.mnemonic, nullptr) << opcode;
            EXPECT_EQ(info.fixup, kFixNone) << opcode;
            // Opcodes from kOpCount on have no mnemonic, so the lookup below must not be reached
            // with them.
            continue;
        }
        // ASSERT and not EXPECT, because strlen() needs a non-null pointer.
        ASSERT_NE(info.mnemonic, nullptr) << opcode;
        EXPECT_EQ(FindOpcode(info.mnemonic, uint32_t(strlen(info.mnemonic))), opcode) << info.mnemonic;
    }
}

} // namespace
