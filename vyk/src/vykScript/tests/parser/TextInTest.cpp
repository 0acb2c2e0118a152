/*
 * Checks how TextIn cuts script text into tokens, each a code with a value, and how it keeps count
 * of lines. The tables go through Lex, which prints a whole text as one string of tokens, so a
 * wrong code, value or line shows up in a single comparison. Other tests call the reader step by
 * step, to check state that a token string cannot show: push-back, rewinding, name ids and a full
 * name table. The last fixture reads from files instead of memory and checks the message left when
 * a file cannot be read.
 */
#include "vykScript/parser/TextIn.h"

#include "tests/support/ScratchFolder.h"
#include "tests/support/ShortFiles.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemHal.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykScript/core/ScriptNameTable.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdio>
#include <cstring>
#include <memory>

using vyk::TextIn;

namespace {

class TextInTest : public ScriptTest {
protected:
    // The text in a heap block of exactly its size, so that a read past its NUL is caught.
    static std::unique_ptr<char[]> Exact(const std::string& text)
    {
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        memcpy(copy.get(), text.c_str(), text.size() + 1);
        return copy;
    }

    // Shows a text token by the name id in the low half of its value. Newlines and tabs are
    // spelled out, but a carriage return goes through as it is. A "!" is added when the halves
    // differ, which no expected string contains, so the comparison then fails. The mask after the
    // shift removes the sign bits that a high id would bring along.
    std::string Quoted(int32_t value)
    {
        const int32_t low = value & 0xFFFF;
        std::string out = "'";
        for (char c : Text(low)) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else
                out += c;
        }
        out += "'";
        // Texts carry their id in both halves.
        if (((value >> 16) & 0xFFFF) != low)
            out += "!";
        return out;
    }

    // One token as "code value@line", the value shown by the token's kind.
    std::string Describe(int32_t code, int32_t value, int32_t line)
    {
        // For words, the low half is the lower-case name and the high half the spelling in the
        // text, so "Foo" prints as "389 foo/Foo".
        std::string out;
        if (code == vyk::kTokenIdent || (code >= vyk::kFirstKeyword && code <= vyk::kLastKeyword))
            out = std::to_string(code) + " " + Text(value & 0xFFFF) + "/" + Text((value >> 16) & 0xFFFF);
        else if (code == vyk::kTokenStringConst || code == vyk::kTokenComment || code == vyk::kTokenDocComment)
            out = std::to_string(code) + " " + Quoted(value);
        else if (code == vyk::kTokenIntConst || code == vyk::kTokenBoolConst)
            out = std::to_string(code) + " " + std::to_string(value);
        else if (code == vyk::kTokenFloatConst) {
            // A float constant travels as its raw bits in the integer value, so the bytes are
            // copied back rather than converted.
            float number;
            memcpy(&number, &value, sizeof(number));
            char text[32];
            // The token code is written out here, so it has to change together with
            // kTokenFloatConst. %g drops a zero fraction, which is why "2." is expected as "387
            // 2".
            snprintf(text, sizeof(text), "387 %g", number);
            out = text;
        } else if (code > 32 && code < 127)
            out = std::string("'") + char(code) + "'";
        else
            out = std::to_string(code);
        // The line is the reader's after the token was read, so a comment over two lines shows the
        // second.
        return out + "@" + std::to_string(line);
    }

    // Every token of the text, space-separated, up to the end of the text.
    std::string Lex(const std::string& text, bool skipComments = true)
    {
        auto exact = Exact(text);
        TextIn reader(exact.get(), -1, 1);
        std::string out;
        // The bound turns a reader that never reaches the end into a failed comparison instead of
        // a hang.
        for (int guard = 0; guard < 1000; ++guard) {
            // Set afresh for each token, so that a code the reader failed to set would show as -1
            // and not as the token before.
            int32_t code = -1;
            int32_t value = 0;
            reader.NextToken(code, value, skipComments);
            if (code == vyk::kTokenEnd)
                return out;
            if (!out.empty())
                out += " ";
            out += Describe(code, value, reader.Line());
        }
        return out + " (no end)";
    }
};

struct LexCase {
    const char* text;
    const char* tokens;
};

TEST_F(TextInTest, TokensOfScriptText)
{
    // A point belongs to a number only if no second point follows: "2." is a float, but "3..7" is
    // 3, the range token 266, and 7. Integers too large stop at 2147483647. A raw newline or tab
    // ends a string, so in "ab\ncd" the closing quote opens a new string that runs to the end of
    // the text. A backslash before the line break keeps the string going and the line still
    // counts. Bytes above 127 come out one by one as 128, so a two-byte letter gives two tokens.
    const LexCase cases[] = {
        // Keywords in any case; identifiers keep their spelling beside the lower-case name.
        {"while WHILE wHiLe", "152 while/while@1 152 while/WHILE@1 152 while/wHiLe@1"},
        {"Foo foo f_1", "389 foo/Foo@1 389 foo/foo@1 389 f_1/f_1@1"},
        {"_x", "'_'@1 389 x/x@1"},
        {"true FALSE", "385 1@1 385 0@1"},
        // Numbers and points.
        {"42 007", "386 42@1 386 7@1"},
        {"3..7", "386 3@1 266@1 386 7@1"},
        {"3.7", "387 3.7@1"},
        {"2.", "387 2@1"},
        {".5", "'.'@1 386 5@1"},
        {"1.5.3", "387 1.5@1 '.'@1 386 3@1"},
        {"99999999999", "386 2147483647@1"},
        // Operators; there is no "!=".
        {"== <= >= >? ?< ..", "257@1 258@1 259@1 264@1 263@1 266@1"},
        {"a!=b", "389 a/a@1 '!'@1 '='@1 389 b/b@1"},
        {"<>(){}[],;:+-*/%?", "'<'@1 '>'@1 '('@1 ')'@1 '{'@1 '}'@1 '['@1 ']'@1 ','@1 ';'@1 ':'@1 '+'@1 '-'@1 "
                              "'*'@1 '/'@1 '%'@1 '?'@1"},
        {"\x01 \xC3\xA9", "1@1 128@1 128@1"},
        // Strings.
        {"\"a b\" \"\"", "388 'a b'@1 388 ''@1"},
        {"\"say \\\"hi\\\" \\\\ \\n\\t\\q\"", "388 'say \"hi\" \\ \\n\\tq'@1"},
        {"\"ab\ncd\" x", "388 'ab'@1 389 cd/cd@2 388 ' x'@2"},
        {"\"a\tb\"", "388 'a'@1 389 b/b@1 388 ''@1"},
        {"\"a\\\nb\" x", "388 'a\\nb'@2 389 x/x@2"},
        {"\"a\\\r\nb\" x", "388 'a\\nb'@2 389 x/x@2"},
        {"\"abc\\", "388 'abc'@1"},
        {"\"abc", "388 'abc'@1"},
        // Line counting: newlines only, CR LF once, a lone CR never.
        {"a\r\nb\rc\n\nd", "389 a/a@1 389 b/b@2 389 c/c@2 389 d/d@4"},
        {"/* a\n b\n c */ x", "389 x/x@3"},
        {"x // y\n z", "389 x/x@1 389 z/z@2"},
        {"x /* y", "389 x/x@1"},
        {"a / b", "389 a/a@1 '/'@1 389 b/b@1"},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(Lex(c.text), c.tokens) << "text: " << c.text;
}

TEST_F(TextInTest, CommentsComeOutAsTokensWhenNotSkipped)
{
    // A doc comment, 265, needs a blank after its second star; without one the star becomes part
    // of an ordinary comment, 262. Indentation after a line break is dropped, and a comment left
    // open ends with the text.
    const LexCase cases[] = {
        {"x /*c*/ y", "389 x/x@1 262 'c'@1 389 y/y@1"},
        {"x // \t hi there\r\ny", "389 x/x@1 262 'hi there'@1 389 y/y@2"},
        {"/**/", "262 ''@1"},
        {"/** doc */", "265 'doc '@1"},
        {"/**doc*/", "262 '*doc'@1"},
        {"/** a\n   b */ x", "265 'a\\nb '@2 389 x/x@2"},
        {"/*a\r\nb*/", "262 'a\\nb'@2"},
        // Carriage returns drop out also where blanks are skipped.
        {"/*\r\tx\n\r  y*/", "262 'x\\ny'@2"},
        // Except between "*" and "/", where the text would otherwise hold the closing "*/".
        {"/*a*\r/b*/", "262 'a*\r/b'@1"},
        {"/* open", "262 'open'@1"},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(Lex(c.text, false), c.tokens) << "text: " << c.text;
    EXPECT_EQ(Lex("x /*c*/ y"), "389 x/x@1 389 y/y@1");
}

TEST_F(TextInTest, EveryKeywordLexesInAnyCaseButTrueAndFalseAreConstants)
{
    // Walks the keyword table itself, so a keyword added there is tested without a change here.
    for (int32_t code = vyk::kFirstKeyword; code <= vyk::kLastKeyword; ++code) {
        std::string word = vyk::kScriptKeywords[code - vyk::kFirstKeyword];
        for (char& c : word)
            c = static_cast<char>(toupper(c));
        auto text = Exact(word);
        TextIn reader(text.get(), -1, 1);
        int32_t token = 0;
        int32_t value = 0;
        reader.NextToken(token, value, true);
        const bool constant = code == vyk::kTokenTrue || code == vyk::kTokenFalse;
        EXPECT_EQ(token, constant ? vyk::kTokenBoolConst : code) << word;
        if (!constant) {
            // A keyword's name id is its token code, which lets the low half of the value be
            // compared with the code directly.
            EXPECT_EQ(value & 0xFFFF, code) << word;
        }
    }
}

TEST_F(TextInTest, NewIdentifiersGetIdsAfterTheKeywords)
{
    // "Alpha" takes two new ids, first the spelling and then the lower-case name. "beta" is
    // already lower case, so a single id fills both halves. The numbers hold only while nothing
    // else enters a new name earlier in the test.
    TextIn reader("Alpha beta", -1, 1);
    int32_t code = 0;
    int32_t value = 0;
    reader.NextToken(code, value, true);
    EXPECT_EQ(value >> 16, vyk::kFirstFreeNameId);
    EXPECT_EQ(value & 0xFFFF, vyk::kFirstFreeNameId + 1);
    reader.NextToken(code, value, true);
    EXPECT_EQ(value, (vyk::kFirstFreeNameId + 2) | ((vyk::kFirstFreeNameId + 2) << 16));
}

// Past the name table's room a new name, string or comment has no id. Read as no name it would write
// back as text that does not parse; its token is refused with a message instead.
TEST_F(TextInTest, ATextTheFullNameTableCannotTakeIsRefused)
{
    // The names of the script are known; then the table is filled up.
    vyk::RefCountPtr<vyk::PackageSource> known(new vyk::PackageSource(0));
    TextIn warmUp("script s { enum k { z } }", -1, 1);
    ASSERT_TRUE(warmUp.ParseScripts(known.Get()));
    const int32_t manifestFile = manager->RegisterFile(vyk::String::FromText("/fixtures/pack/pack.pkg"));
    manager->Names().EnterAt(vyk::ScriptNameTable::kMaxNames - 1, "filler");
    vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(0));
    TextIn reader("script s\n{\n    enum k { a, z }\n}\n", -1, 1);
    reader.ParseScripts(package.Get());
    const std::string messages = TakeMessages();
    // Compares the beginning only; further messages may follow the first.
    EXPECT_EQ(messages.rfind("3: Too many names: the name table is full.\n", 0), 0u) << messages;
    // Any script kept despite the error must write out as text that parses again and writes out
    // the same.
    for (const auto& entry : package->Scripts()) {
        vyk::String text;
        vyk::SourceTextOut(text, 0, "\n").WriteScript(*entry.second);
        TextIn again(text.CText(), -1, 1);
        vyk::RefCountPtr<vyk::ScriptSource> read = again.ParseFile();
        ASSERT_TRUE(read) << text.CText();
        vyk::String written;
        vyk::SourceTextOut(written, 0, "\n").WriteScript(*read);
        EXPECT_STREQ(written.CText(), text.CText());
    }

    // A string and a comment are refused alike; a name the table holds still reads.
    TextIn tokens("\"new text\" // new comment\nk", -1, 1);
    int32_t code = 0;
    int32_t value = 0;
    // The first pass reads the string. The second must not skip comments, or the comment would
    // never ask for an id.
    for (const bool skipComments : {true, false}) {
        tokens.NextToken(code, value, skipComments);
        EXPECT_EQ(code, vyk::kTokenHighByte);
    }
    tokens.NextToken(code, value, true);
    EXPECT_EQ(code, vyk::kTokenIdent);
    EXPECT_EQ(TakeMessages(), "1: Too many names: the name table is full.\n1: Too many names: the name table is full.\n");

    // A manifest's new package name too.
    TextIn manifestReader("package s\npackage newer\n", manifestFile, 1);
    manifestReader.SetPathIndex(manifestFile);
    vyk::PackageManifest manifest;
    EXPECT_FALSE(manifestReader.ParseManifest(manifest));
    // The known name before the refused one stays in the manifest, although the parse as a whole
    // fails.
    EXPECT_EQ(manifest.packages.Count(), 1);
    EXPECT_EQ(TakeMessages(), "2: Too many names: the name table is full.\n");
}

TEST_F(TextInTest, SingleCharactersLeaveTheValueAsItWas)
{
    TextIn reader("; ==", -1, 1);
    int32_t code = 0;
    // An arbitrary mark that must survive both a single character and a two-character operator.
    // Callers cannot rely on the value being reset for such tokens.
    int32_t value = 1234;
    reader.NextToken(code, value, true);
    EXPECT_EQ(code, ';');
    reader.NextToken(code, value, true);
    EXPECT_EQ(code, vyk::kTokenEqual);
    EXPECT_EQ(value, 1234);
}

TEST_F(TextInTest, PushedBackTokenComesNextAndOnlyFromItsOwnReader)
{
    int32_t code = 0;
    int32_t value = 0;
    {
        TextIn first("a b", -1, 1);
        first.NextToken(code, value, true);
        first.PushBack(code, value);
        first.NextToken(code, value, true);
        EXPECT_EQ(Text(value & 0xFFFF), "a");
        first.NextToken(code, value, true);
        EXPECT_EQ(Text(value & 0xFFFF), "b");
        // Left unread on purpose: if the pushed-back token were shared between readers, the second
        // one would start with this semicolon instead of "c".
        first.PushBack(';', 0);
    }
    TextIn second("c", -1, 1);
    second.NextToken(code, value, true);
    EXPECT_EQ(code, vyk::kTokenIdent);
    EXPECT_EQ(Text(value & 0xFFFF), "c");
}

TEST_F(TextInTest, RewindReadsAgainFromANotedPlace)
{
    TextIn reader("if\n/*c*/ else", -1, 1);
    int32_t code = 0;
    int32_t value = 0;
    reader.NextToken(code, value, true);
    // Position and line are noted together, since Rewind takes both.
    const char* position = reader.Position();
    const int32_t line = reader.Line();
    reader.NextToken(code, value, true);
    EXPECT_EQ(code, vyk::kTokenElse);
    reader.PushBack(code, value);
    // Also has to drop the token just pushed back; otherwise the next read would give "else" again
    // and not the comment. The line goes back to 1, so the newline is counted once more and ends
    // at 2, not 3.
    reader.Rewind(position, line);
    reader.NextToken(code, value, false);
    EXPECT_EQ(code, vyk::kTokenComment);
    EXPECT_EQ(reader.Line(), 2);
}

TEST_F(TextInTest, LinesCountFromTheGivenLine)
{
    int32_t length = 0;
    int32_t line = 9;
    TextIn reader("\nx", &length, &line, 3);
    EXPECT_EQ(reader.Line(), 10);
    EXPECT_EQ(reader.SourceFile(), 3);
    EXPECT_EQ(reader.LineOut(), &line);
    EXPECT_EQ(reader.LengthOut(), &length);
    int32_t code = 0;
    int32_t value = 0;
    reader.NextToken(code, value, true);
    EXPECT_EQ(reader.Line(), 11);
}

TEST_F(TextInTest, WordsRunToSpaceAndSkipComments)
{
    // Only blanks and comments separate words here: slashes, points and a semicolon stay inside
    // "../b/c.vys;x", and bytes above 127 are kept as they are, unlike in NextToken.
    auto text = Exact("flags noedit // note\n  script ../b/c.vys;x /* */ package \xC3\xA9t\xC3\xA9\n");
    TextIn reader(text.get(), -1, 1);
    std::vector<std::string> words;
    vyk::String word;
    // An empty word is the sign that the text is used up.
    for (reader.ReadWord(word); !word.IsEmpty(); reader.ReadWord(word))
        words.push_back(word.CText());
    const std::vector<std::string> expected = {"flags", "noedit", "script", "../b/c.vys;x", "package", "\xC3\xA9t\xC3\xA9"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(reader.Line(), 3);
    EXPECT_TRUE(reader.AtEnd());
}

class TextInFileTest : public ScriptFileTest {
protected:
    // Opens the path and answers the tokens read, or the one message queued.
    std::string OpenAndRead(const std::string& path)
    {
        const int32_t index = manager->RegisterFile(vyk::String::FromText(path.c_str()));
        // The constructor opens and reads the file, so a failure is already in the log before the
        // first token is asked for.
        TextIn reader(index);
        vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
        if (log.Count() > 0) {
            const vyk::ScriptMessage& message = log.Message(0);
            EXPECT_EQ(log.Count(), 1);
            EXPECT_EQ(message.severity, vyk::kScriptError);
            EXPECT_EQ(message.sourceFile, index);
            EXPECT_EQ(message.line, 1);
            EXPECT_TRUE(reader.AtEnd());
            // Copied out before the messages are dropped, so the answer does not depend on the
            // log, and the next call starts with an empty one.
            std::string text = log.Text(message.textId).CText();
            DropMessages();
            return text;
        }
        std::string tokens;
        // Each token is followed by a blank, the last one too, as the expected strings show.
        int32_t code = 0;
        int32_t value = 0;
        for (reader.NextToken(code, value, true); code != vyk::kTokenEnd; reader.NextToken(code, value, true))
            tokens += std::to_string(code) + "@" + std::to_string(reader.Line()) + " ";
        return tokens;
    }
};

TEST_F(TextInFileTest, OpenReadsTheWholeFileWhateverTheCaseOfItsName)
{
    scratch.Write("data/Scripts/Open.VYS", "script A\n{\n}");
    scratch.Write("data/Scripts/empty.vys", "");
    EXPECT_EQ(OpenAndRead(DataPath("scripts/open.vys")), "144@1 389@1 123@2 125@3 ");
    // An empty file is no error: no tokens and no message. A failed open would have returned the
    // message text here.
    EXPECT_EQ(OpenAndRead(DataPath("scripts/empty.vys")), "");
}

TEST_F(TextInFileTest, FilesThatCannotBeReadLeaveAnEmptyTextAndAMessage)
{
    // Writing a file below it makes "folder.vys" a folder, so the path exists but cannot be opened
    // as a file.
    scratch.Write("data/scripts/folder.vys/inside.vys", "script A {}");
    const std::string missing = DataPath("scripts/missing.vys");
    const std::string folder = DataPath("scripts/folder.vys");
    EXPECT_EQ(OpenAndRead(missing), "Could not open file \"" + missing + "\".");
    EXPECT_EQ(OpenAndRead(folder), "Could not open file \"" + folder + "\".");

    // Here the file opens but its content cannot be read in full, which has a message of its own.
    vyk::RefCountPtr<vyk::FileSystem> shortFiles(new vyk::FileSystem(new vyktest::ShortFiles(10, 4), vyk::String(), 0));
    vyk::FileSystem::SetDefault(shortFiles.Get());
    const std::string cut = DataPath("scripts/cut.vys");
    EXPECT_EQ(OpenAndRead(cut), "Could not read file \"" + cut + "\".");

    // With no default file system, opening fails with the same message as for a missing file.
    vyk::FileSystem::SetDefault(nullptr);
    EXPECT_EQ(OpenAndRead(cut), "Could not open file \"" + cut + "\".");
}

} // namespace
