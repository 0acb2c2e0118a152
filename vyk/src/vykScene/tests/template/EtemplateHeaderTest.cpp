/*
 * Checks how template header text is loaded and turned into a table of structs and enums. Parsing
 * is tested on strings: the table is flattened to one line by Describe and compared with the
 * expected line. Loading is tested on files held in memory, where include directives are replaced
 * by the text of the files they name, looked for beside the header and then in a common folder.
 * Both sides work through the same headers object, which remembers whether it has already
 * cautioned about block comments.
 */
#include "vykScene/template/EtemplateHeader.h"

#include "vykScene/tests/template/TemplateFixture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::EtemplateHeader;
using vyk::EtemplateStructTable;
using vyk::String;

// The table as one line: "key=Name{field kind word [text] [/type] [(desc)] [w] [h] [rt:type]; ...} ...".
std::string Describe(const EtemplateStructTable& table)
{
    std::string out;
    for (const auto& [key, entry] : table) {
        out += Cat(out.empty() ? "" : " ", Std(key), "=", Std(entry.name), "{");
        // Walks the list of names and not the map, because the list keeps the order of declaration
        // and the map serves to find the field.
        for (const String& name : entry.fieldNames) {
            const auto& field = entry.fields.Find(name)->second;
            const vyk::TemplateValue& d = field.descriptor;
            out += Std(name) + " " + std::to_string(d.kind) + " " + std::to_string(d.IntValue());
            if (!d.text.IsEmpty())
                out += " '" + Std(d.text) + "'";
            if (!d.typeName.IsEmpty())
                out += " /" + Std(d.typeName);
            // A field without a desc= has its own name as description, so printing it just when it
            // differs keeps the expected lines short.
            if (field.desc != name)
                out += " (" + Std(field.desc) + ")";
            out += d.waypoint ? " w" : "";
            out += d.hide ? " h" : "";
            if (!d.resourceType.IsEmpty())
                out += " rt:" + Std(d.resourceType);
            out += "; ";
        }
        out += "}";
    }
    return out;
}

struct ParseCase {
    const char* text;
    // False does not mean an empty table: an undefined array type makes the parse fail, yet the
    // fields read are still there to compare.
    bool ok;
    std::string table;
};

class EtemplateHeaderTest : public TemplateFixture {
protected:
    std::string Parsed(const char* text, bool* ok = nullptr)
    {
        // The table is new for each call while headers is shared, so what headers remembers
        // carries over from one call to the next within a test.
        EtemplateStructTable table;
        bool result = headers->Parse(S(text), table);
        if (ok)
            *ok = result;
        return Describe(table);
    }
};

TEST_F(EtemplateHeaderTest, DeclarationsGiveTheirStructTable)
{
    // Keys are in lower case while the name keeps its case, and underscores in field names and
    // descriptions turn into blanks. The first number after a field is its kind: 1 for int16, 2
    // for int32 and a plain char, 3 for float, 4 for a struct, 5 for an array, 6 for a count with
    // sizeof=, 8 for char*, 9 for an enum field and 10 for an enum's constants. A float shows the
    // bits of its default, so 1.5 appears as 1069547520.
    const ParseCase cases[] = {
        // Only the first brace of a line counts: the declaration stays in the outermost list, never walked.
        {"struct Foo { int32 x; };", true, ""},
        {"struct Foo\n{\n  int32   x;\n};\n", true, "foo=Foo{x 2 0; }"},
        {"class Bar\r\n{\r\nint16 a; // default=-3\r\n};", true, "bar=Bar{a 1 -3; }"},
        {"struct S\n{\nint32 hit_points; // desc=Hit_points default=100\n};", true,
         "s=S{hit points 2 100 (Hit points); }"},
        // A blank before ';' leaves the ';' to be the type of the next field.
        {"struct S\n{\nfloat speed ;\nint32 y;\n};", true, "s=S{speed 3 0; int32 4 0 /;; }"},
        {"enum Colour\n{\nRED, GREEN, BLUE\n};", true, "colour=Colour{RED 10 0; GREEN 10 1; BLUE 10 2; }"},
        // An enum declared after its use is a struct reference; one declared before is an enum.
        {"struct S\n{\nColour c;\n};\nenum Colour\n{\nRED\n};", true,
         "colour=Colour{RED 10 0; } s=S{c 4 0 /colour; }"},
        {"enum Colour\n{\nRED\n};\nstruct S\n{\nColour c; // default=7\nenum Mood m;\n};", true,
         "colour=Colour{RED 10 0; } s=S{c 9 0 /colour; m 9 0 /mood; }"},
        {"struct S\n{\nchar *name; // default=Bob resourcetype=Sound\nchar c; // default=65\n};", true,
         "s=S{name 8 0 'Bob' rt:Sound; c 2 65; }"},
        {"struct P\n{\nfloat x; // default=1.5\n};\nstruct S\n{\nP* points;\nint32 count; // sizeof=points\n"
         "struct P where; // flag=waypoint\nint32 secret; // flag=hide flag=other\n};",
         true,
         "p=P{x 3 1069547520; } s=S{points 5 0 /p; count 6 0 /points; where 4 0 /p w; secret 2 0 h; }"},
        {"struct S\n{\nGhost* ghosts;\nint32 after;\n};", false, "s=S{ghosts 5 0 /ghost; after 2 0; }"},
        // A body with no field declares nothing; a later declaration of the same name replaces the first.
        {"struct E\n{\n// only a comment\n};\nstruct A\n{\nint32 x;\n};\nstruct a\n{\nint16 y;\n};", true,
         "a=a{y 1 0; }"},
    };
    for (const ParseCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(Parsed(c.text, &ok), c.table) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The message comes from the Ghost case alone: P is declared before the array that uses it,
    // Ghost nowhere.
    EXPECT_TRUE(log.Has({"Etemplate file error, array type 'Ghost' is undefined"}));
}

TEST_F(EtemplateHeaderTest, BlockCommentsAreParsedAndCautionedOncePerRun)
{
    // The comment's "/*" reads as an array of type "/".
    bool ok = true;
    // The words after the opening are read as a declaration too, giving an array int16 of type
    // "/", printed as "//" with the separator of the format. No such type is declared, so the
    // parse reports failure.
    EXPECT_EQ(Parsed("struct S\n{\nint32 a; /* int16\nb; */\n};", &ok), "s=S{a 2 0; int16 5 0 //; }");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Parsed("/* again */"), "");
    // A "/*" inside a line comment is no block comment.
    EXPECT_EQ(Parsed("struct T\n{\nint32 t; // desc=a/*b\n};"), "t=T{t 2 0 (a/*b); }");
    // Two of the three texts hold a block comment, but the caution appears once, because headers
    // keeps the mark between parses.
    EXPECT_EQ(log.Count("CAUTION: C-style comment in etemplate file.  Code in comment will be parsed."), 1);
    EXPECT_TRUE(headers->CautionShown());
}

// Each line was rebuilt a character at a time, copying it whole for every character: twice the line made
// four times the characters.
TEST_F(EtemplateHeaderTest, ALongLineIsParsedInWorkLinearInItsLength)
{
    // Lengths 8192 and 16384 are measured. Work that grows with the length at most doubles, and
    // any fixed share only lowers the ratio, so twice the first figure is a fair limit; copying
    // the line for every character would come to about four times.
    uint64_t work[2];
    for (int size = 0; size < 2; ++size) {
        const uint32_t length = 8192u << size;
        const std::string text = "struct S\n{\nint32 " + std::string(length, 'x') + "; // desc=" +
                                 std::string(length, 'd') + "\n};";
        EtemplateStructTable table;
        // The counter runs on for the whole thread, so the cost of one parse is the difference
        // between two readings. The copy made by S is included, which is itself linear.
        const uint64_t before = String::CharactersMadeOnThisThread();
        EXPECT_TRUE(headers->Parse(S(text.c_str()), table));
        work[size] = String::CharactersMadeOnThisThread() - before;
        const auto found = table.Find(S("s"));
        ASSERT_NE(found, table.end());
        ASSERT_EQ(found->second.fieldNames.Count(), 1);
        // Makes sure the long name was kept whole; a parse that cut it short would look cheap for
        // the wrong reason.
        EXPECT_EQ(found->second.fieldNames[0].Length(), length);
    }
    RecordProperty("characters", std::to_string(work[0]) + " then " + std::to_string(work[1]));
    EXPECT_LE(work[1], 2 * work[0]) << work[0] << " then " << work[1];
}

TEST_F(EtemplateHeaderTest, CommonFallbackPathCutsAfterTheTreeRoot)
{
    // In the first two cases the folders between the tree root and the file name give way to
    // common/etemplates/, and backslashes come out as forward slashes. The third path has no root
    // in it, so its whole folder is kept, with a slash put in front and the common folder added
    // behind.
    const std::pair<const char*, const char*> cases[] = {
        {"C:/Games/Tessivar/data/src/etemplates/GuardIntro.h", "C:/Games/Tessivar/common/etemplates/GuardIntro.h"},
        {"C:\\Tessivar\\src\\GuardTune.h", "C:/Tessivar/common/etemplates/GuardTune.h"},
        {"src/etemplates/GuardIntro.h", "/src/etemplates/common/etemplates/GuardIntro.h"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Std(EtemplateHeader::CommonFallbackPath(S(path))), expected) << path;
}

TEST_F(EtemplateHeaderTest, HeaderPathsNameTheBehaviourAndFallBackToTheCommonFolder)
{
    // The guard is registered under the behaviour Soldier, so its headers are named after that;
    // Door is not registered and lends its own name.
    behaviors->RegisterCreature(S("guard"), S("Soldier"));
    Write("/src/etemplates/common/etemplates/SoldierTune.h", "x");
    EXPECT_EQ(Std(headers->SourceDirectory()), "src/etemplates/");
    EXPECT_EQ(Std(headers->IntroPath(S("guard"))), "src/etemplates/SoldierIntro.h");
    // The tune header exists in the common folder only, so that path is returned. The intro header
    // exists in neither place, and its ordinary path comes back even so.
    EXPECT_EQ(Std(headers->TunePath(S("guard"))), "/src/etemplates/common/etemplates/SoldierTune.h");
    EXPECT_EQ(Std(headers->IntroPath(S("Door"))), "src/etemplates/DoorIntro.h");
}

struct IncludeCase {
    std::string header;
    bool loaded;
    std::string text;
    // Null where no message is checked. A refused load is expected to leave the text empty.
    const char* message;
};

TEST_F(EtemplateHeaderTest, IncludesAreSplicedNestedAndRefusedWithTheirMessage)
{
    Write("src/etemplates/Base.h", "B[#include \"Inner.h\"]");
    Write("src/etemplates/Inner.h", "I");
    Write("/src/etemplates/common/etemplates/Shared.h", "S");
    // The memory files take a name as it is written; a disk resolves the "..".
    Write("src/etemplates/../Up.h", "U");
    Write("src/etemplates/Self.h", "#include \"Self.h\"");
    // Each level includes the next four times: 4 + 16 + 64 + 256 files, past the most one load splices.
    Write("src/etemplates/Four0.h", "#include \"Four1.h\"#include \"Four1.h\"#include \"Four1.h\"#include \"Four1.h\"");
    Write("src/etemplates/Four1.h", "#include \"Four2.h\"#include \"Four2.h\"#include \"Four2.h\"#include \"Four2.h\"");
    Write("src/etemplates/Four2.h", "#include \"Four3.h\"#include \"Four3.h\"#include \"Four3.h\"#include \"Four3.h\"");
    Write("src/etemplates/Four3.h", "#include \"Leaf.h\"#include \"Leaf.h\"#include \"Leaf.h\"#include \"Leaf.h\"");
    Write("src/etemplates/Leaf.h", "L");
    // An include is replaced even behind a line comment, whereas angle brackets or a missing
    // closing quote leave the text as it stands. One step up from src/etemplates/ stays inside the
    // data tree; three steps up or an absolute path do not and are refused. A failure at any depth
    // rejects the whole load, with a message that begins with the path of the outermost header.
    const IncludeCase cases[] = {
        {"x #include \"Base.h\" y", true, "x B[I] y", nullptr},
        {"// #include \"Shared.h\"\n", true, "// S\n", nullptr},
        {"#include \"../Up.h\"", true, "U", nullptr},
        {"#include <Base.h> #include \"Inner.h", true, "#include <Base.h> #include \"Inner.h", nullptr},
        {"#include \"Missing.h\"", false, "", "Can't include Missing.h.\n\tThe binary image will be null"},
        {"#include \"Self.h\"", false, "", "Can't include Self.h.\n\tIncludes are nested too deeply"},
        {"#include \"Four3.h\"", true, "LLLL", nullptr},
        {"#include \"Four0.h\"", false, "", "\tToo many includes"},
        {"#include \"/etc/passwd\"", false, "", "Can't include /etc/passwd.\n\tOnly names inside the data tree"},
        {"#include \"../../../x.h\"", false, "", "Can't include ../../../x.h"},
    };
    int number = 0;
    for (const IncludeCase& c : cases) {
        // The loader keeps what it read: every case has a header of its own.
        std::string path = "src/etemplates/Test" + std::to_string(number++) + "Intro.h";
        Write(path, c.header);
        String text;
        EXPECT_EQ(headers->Load(S(path), text, nullptr, false), c.loaded) << c.header;
        EXPECT_EQ(Std(text), c.text) << c.header;
        if (c.message) {
            EXPECT_TRUE(log.Has({("Error in ETemplate file " + path + ": ").c_str(), c.message})) << c.header;
        }
    }
}

TEST_F(EtemplateHeaderTest, LoadRecordsEveryFileItReads)
{
    Write("src/etemplates/TestIntro.h", "#include \"Base.h\"");
    Write("src/etemplates/Base.h", "#include \"Shared.h\"");
    Write("/src/etemplates/common/etemplates/Shared.h", "struct S\n{\nint32 x;\n};");
    vyk::ResourceReferences references;
    String text;
    // The files form a chain, and the references come in the order of reading, outermost first.
    // Shared.h is recorded under the common path where it was found, not under the one tried
    // before it.
    ASSERT_TRUE(headers->Load(S("src/etemplates/TestIntro.h"), text, &references, true));
    ASSERT_EQ(references.Count(), 3);
    EXPECT_EQ(Std(references[0].name), "src/etemplates/TestIntro.h");
    EXPECT_EQ(Std(references[1].name), "src/etemplates/Base.h");
    EXPECT_EQ(Std(references[2].name), "/src/etemplates/common/etemplates/Shared.h");
    EXPECT_EQ(references[2].kind, 5u);

    references.Clear();
    // A header that cannot be read fails the load and adds no reference.
    EXPECT_FALSE(headers->Load(S("src/etemplates/Nothing.h"), text, &references, true));
    EXPECT_EQ(references.Count(), 0);
}

} // namespace
