/*
 * Reads short declarations through TextIn and compares the resulting model, or the error text,
 * with an expected string. The fixture's helpers build a reader for the text, run one parse method
 * and return a dump on success or "error: " and the messages on failure, so one string comparison
 * covers both outcomes. Data members and enums are parsed into a script that lasts for the whole
 * test, so what earlier calls added stays in its lists. Native types have to be registered with
 * the manager before a text names them.
 */
#include "vykScript/parser/TextIn.h"

#include "tests/support/CountingNativeType.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/MemberSrc.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ModelDump.h"
#include "vykScript/tests/ScriptTestSupport.h"

#include <string>
#include <vector>

using vyk::TextIn;

namespace {

class TextInTypeTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the manager is used on the next line. "Sound" must
        // be registered before any parsing: an unregistered name such as "Guard" is read as a
        // script type instead.
        ScriptTest::SetUp();
        manager->RegisterNativeType(new CountingNativeType("Sound"));
        script = new vyk::ScriptSource(Name("Holder"));
    }

    std::string Type(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::ScriptTypeDesc type;
        if (!reader.ParseType(type))
            return "error: " + TakeMessages();
        return ModelDump::Type(type);
    }

    // The data member that the text declares, as the model dump shows it, or the error.
    std::string Data(const std::string& text)
    {
        // The texts are parsed into the shared script, and a name may come again: "hit" is
        // declared three times in one test and is accepted each time.
        TextIn reader(text.c_str(), -1, 1);
        const int32_t before = script->Data().Count();
        if (!reader.ParseDataMember(script.Get()))
            return "error: " + TakeMessages();
        // Exactly one new member proves that Last() below is the one just read and not left from
        // an earlier call.
        EXPECT_EQ(script->Data().Count(), before + 1);
        return ModelDump::Data(*script->Data().Last());
    }

    // Lists the entries of the enum just parsed, with a blank after each, so an enum without
    // entries gives an empty string. A value is shown just for entries that state one, which tells
    // "Calm" from "Calm=0".
    std::string Enum(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        if (!reader.ParseEnumMember(script.Get()))
            return "error: " + TakeMessages();
        std::string out;
        for (const vyk::EnumEntry& entry : script->Enums().Last()->Entries()) {
            out += Text(entry.name.spelled);
            if (!entry.implicit) {
                out += "=";
                out += std::to_string(entry.value);
            }
            out += " ";
        }
        return out;
    }

    // Copies into a standard vector, which the test macros can compare and print.
    static std::vector<int32_t> Words(const vyk::Array<int32_t>& words)
    {
        return std::vector<int32_t>(words.begin(), words.end());
    }

    vyk::RefCountPtr<vyk::ScriptSource> script;
};

TEST_F(TextInTypeTest, TypesByKind)
{
    // Script and native types are dumped as the spelled name, a slash and the lower-case name. The
    // spelling comes from the text, not from the registration: "sound" gives sound/sound although
    // the type was registered as "Sound".
    const struct {
        const char* text;
        const char* type;
    } cases[] = {
        {"void", "void"},
        {"BOOL", "bool"},
        {"state", "state"},
        {"array[4]<int>", "array4<int>"},
        {"map<array[2]<float>>", "map<array2<float>>"},
        {"Guard", "script:Guard/guard"},
        // A name registered as a native type, in any letter case.
        {"sound", "native:sound/sound"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Type(c.text), c.type) << c.text;
}

TEST_F(TextInTypeTest, DataDeclarations)
{
    // In the dump an "f" marks the bits of a float in hexadecimal: f41200000 is 10.0 and fbfc00000
    // is -1.5, the minus sign already folded into the constant. Limits keep the kind of number
    // they were written with, so the 20 of a float member stays an integer. Hexadecimal text with
    // an odd number of digits is filled up with a zero digit at the end: "ABC" becomes the bytes
    // ab and c0.
    const struct {
        const char* text;
        const char* data;
    } cases[] = {
        {"data int count;", "mods=0 int count/count"},
        {"/** How many. */ private const data int count = 3;", "mods=2a doc=\"How many. \" int count/count init[3]"},
        // Each bracket after the name wraps the type so far: the last size is the outer one.
        {"data int grid[2][3];", "mods=0 array3<array2<int>> grid/grid"},
        {"data float speed(0.0..10.0, <=20) = -1.5;",
         "mods=0 float speed/speed limits[266 f0 f41200000 258 20] init[fbfc00000]"},
        // Numbers of either kind initialise either number type.
        {"data int half = 2.5;", "mods=0 int half/half init[f40200000]"},
        {"data bool on = true;", "mods=0 bool on/on init[1]"},
        {"data string name = \"Bob\";", "mods=0 string name/name init[\"Bob\"]"},
        {"data state first = Idle;", "mods=0 state first/first init[Idle/idle]"},
        {"data Guard boss = Karl;", "mods=0 script:Guard/guard boss/boss init[Karl/karl]"},
        {"data string mood(\"calm\", Happy, false);", "mods=0 string mood/mood limits[\"calm\" Happy/happy 0]"},
        // A native value: "$" and a text is the text and a zero byte, anything else hexadecimal.
        {"data Sound hit = \"$ab\";", "mods=0 native:Sound/sound hit/hit init[143] bytes[616200]"},
        {"data Sound hit = \"0A1b\";", "mods=0 native:Sound/sound hit/hit init[143] bytes[0a1b]"},
        {"data Sound hit = \"ABC\";", "mods=0 native:Sound/sound hit/hit init[143] bytes[abc0]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Data(c.text), c.data) << c.text;
}

TEST_F(TextInTypeTest, LimitWordsFollowTheTokenCodes)
{
    TextIn reader("data int x(-5..5, <=10, 3);", -1, 1);
    ASSERT_TRUE(reader.ParseDataMember(script.Get()));
    // The range gives 266 and then both its ends, "<=10" gives 258 and its number, and the bare 3
    // has no operator word. The word 386 stands before each integer, and the sign is part of the
    // number that follows it.
    const std::vector<int32_t> expected = {266, 386, -5, 386, 5, 258, 386, 10, 386, 3};
    EXPECT_EQ(Words(script->Data()[0]->LimitWords()), expected);

    // The text may be bare or stand in parentheses with blanks before them, and an empty text is a
    // success with no words. The operators of one character appear as their character codes, 62
    // for ">" and 60 for "<".
    const struct {
        const char* text;
        std::vector<int32_t> words;
    } texts[] = {
        {"1..5, >2", {266, 386, 1, 386, 5, 62, 386, 2}},
        {"  (<-1)", {60, 386, -1}},
        {"", {}},
    };
    for (const auto& c : texts) {
        TextIn limits(c.text, -1, 1);
        vyk::Array<int32_t> words;
        EXPECT_TRUE(limits.ParseLimitsText(words)) << c.text;
        EXPECT_EQ(Words(words), c.words) << c.text;
        // The reader must have used up the whole text, the closing parenthesis included.
        EXPECT_TRUE(limits.AtEnd());
    }
}

TEST_F(TextInTypeTest, EnumEntriesAreImplicitUnlessValued)
{
    EXPECT_EQ(Enum("enum Mood { Calm, Angry = 5, Sad = -1 }"), "Calm Angry=5 Sad=-1 ");
    EXPECT_EQ(Enum("final enum Empty {}"), "");
    EXPECT_EQ(Enum("enum Trailing { A, }"), "A ");
    // The indexes here follow the order of the Enum calls above: 0 is Mood and 1 is Empty, the one
    // declared final.
    const vyk::EnumSrc& first = *script->Enums()[0];
    EXPECT_EQ(first.GetType()->Kind(), vyk::kTypeEnum);
    EXPECT_EQ(first.GetType()->Name().canonical, Name("mood").canonical);
    EXPECT_EQ(script->Enums()[1]->Modifiers(), vyk::kModFinal);
}

TEST_F(TextInTypeTest, ErrorsNameWhatWasWrong)
{
    // Forty arrays inside each other, closed by as many ">", go past the reader's nesting limit.
    // The string has to outlive the table below, which keeps a pointer to its characters.
    std::string nested = "data ";
    for (int i = 0; i < 40; ++i)
        nested += "array[1]<";
    nested += "int" + std::string(40, '>') + " x;";
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"data char c;", "Invalid type."},
        {"data array 4", "'[' expected."},
        {"data array[x]", "Integer expected for array size."},
        {"data array[4 <int>", "']' expected."},
        {"data array[4] int", "'<' expected."},
        {"data array[4]<int x;", "'>' expected."},
        {"data map int", "'<' expected."},
        {"data map<int x;", "'>' expected."},
        {nested.c_str(), "Type nested too deeply."},
        {"native data int x;", "Invalid flags for data."},
        {"data int 5;", "Identifier expected for data name."},
        {"data int x[y];", "Integer expected for array size."},
        {"data int x[2;", "']' expected."},
        {"data int x", "';' expected."},
        {"data int x(;", "Illegal limits specification."},
        {"data int x(<);", "Numeric constant expected."},
        {"data int x(-y);", "Numeric constant expected."},
        {"data int x(1..);", "Numeric constant expected."},
        {"data int x(1 2);", "')' expected."},
        {"data bool b = 1;", "Boolean expected for initializer."},
        {"data int i = \"x\";", "Number expected for initializer."},
        {"data int i = -x;", "Invalid constant in initializer."},
        {"data string s = 1;", "String expected for initializer."},
        {"data state s = 1;", "Identifier expected for initializer."},
        {"data Sound s = 1;", "String expected for initializer."},
        {"data map<int> m = 1;", "Initializer is not supported for this data type."},
        {"enum x;", "Data definition expected."},
        {"group data int x;", "Invalid member definition."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Data(c.text), std::string("error: 1: ") + c.message + "\n") << c.text;

    const struct {
        const char* text;
        const char* message;
    } enums[] = {
        {"private enum E {}", "Invalid flags for enum."},
        {"enum 5", "Identifier expected for enum name."},
        {"enum E [", "'{' expected."},
        {"enum E { 5 }", "Identifier expected for enum."},
        {"enum E { A = x }", "Integer constant expected for enum initializer."},
        {"enum E { A = 1.5 }", "Integer constant expected for enum initializer."},
        {"enum E { A B }", "'}' expected."},
        {"data int x;", "Enum definition expected."},
    };
    for (const auto& c : enums)
        EXPECT_EQ(Enum(c.text), std::string("error: 1: ") + c.message + "\n") << c.text;
}

} // namespace
