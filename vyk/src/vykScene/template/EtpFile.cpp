/*
 * Reads template text, one command and argument per line, into an EtpFile, and writes a few of its
 * fields back as such lines. EtpFile::Load fetches the file and hands a copy of its text to Parse,
 * which makes an EtpParser for that one pass. Run cuts and lower-cases the lines and gives their
 * first two tokens to Dispatch, which picks a handler from a table. The handlers store straight
 * into the EtpFile, so commands take effect in text order. Include swaps the text under Run's loop
 * instead of recursing, so parser state carries across included files.
 */
#include "vykScene/template/EtpFile.h"

#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/TextTools.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace vyk {

namespace {

// Ties a command name to the pair of values it stores for one player count: "removehalf
// 3userplayers" sets removePercent[1] to 50 and removeRandomly[1] to false.
struct RemoveCommand {
    const char* name;
    uint32_t percent;
    bool randomly;
};

// The names must be lower case, as in the other word tables here, because Run lower-cases each
// line before the exact comparison.
constexpr RemoveCommand kRemoveCommands[] = {
    {"removeall", 100, false},
    {"removehalf", 50, false},
    {"removehalfrandomly", 50, true},
    {"removeonequarter", 25, false},
    {"removeonequarterrandomly", 25, true},
    {"removethreequarters", 75, false},
    {"removethreequartersrandomly", 75, true},
};

// The player-count words, by remove slot.
constexpr const char* kPlayerCounts[] = {"2userplayers", "3userplayers", "4userplayers"};

// The member pointer lets one loop in Flag set whichever bool belongs to the word, so a new flag
// needs only a new row.
struct FlagWord {
    const char* word;
    bool EtpFile::*field;
};

constexpr FlagWord kFlagWords[] = {
    {"notplaceable", &EtpFile::notPlaceable},
    {"waittouseanims", &EtpFile::waitToUseAnims},
    {"static", &EtpFile::isStatic},
    {"staticcollision", &EtpFile::staticCollision},
    {"collisionresponse_stop", &EtpFile::collisionResponseStop},
    {"nevercull", &EtpFile::neverCull},
    {"helperobj", &EtpFile::helperObj},
    {"alwayslit", &EtpFile::alwaysLit},
    {"neverlit", &EtpFile::neverLit},
    {"tokenchallenge", &EtpFile::tokenChallenge},
    {"keeprendermodeldata", &EtpFile::keepRenderModelData},
    {"training", &EtpFile::training},
};

constexpr int32_t kCollisionPieces = 4;
constexpr size_t kWriteLineSize = 1024;

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

// Pieces of the line between blanks and tabs, empty ones dropped, but the text after the last separator is
// always the last token, even when empty.
void SplitTokens(const String& line, Array<String>& tokens)
{
    // Start is the first character not yet put into a token. "model\tfoo" gives "model" and "foo";
    // "model\t" gives "model" and an empty token, which still makes two; an empty line gives one
    // empty token.
    uint32_t start = 0;
    for (uint32_t i = 0; i < line.Length(); ++i) {
        if (!IsSeparator(line[i]))
            continue;
        if (i > start)
            tokens.Add(String::Substring(line, start, i - start));
        start = i + 1;
    }
    tokens.Add(String::Substring(line, start, line.Length() - start));
}

// The template file of a name, as a bare name or a path below the template directory; null when it cannot
// be had. path receives the resolved path.
RefCountPtr<FileBuffer> FetchTemplate(const String& name, String& path)
{
    ResourceManager* resources = ResourceManager::Instance();
    // Path is filled before the loader is asked, so a caller can still name the file in its
    // message when the fetch fails.
    path = resources ? resources->ResolvePath(kResourceEntityTemplate, name) : String();
    StreamedFileLoader* loader = StreamedFileLoader::Instance();
    if (path.IsEmpty() || !loader)
        return RefCountPtr<FileBuffer>();
    return RefCountPtr<FileBuffer>(loader->GetFile(path));
}

} // namespace

// One parse: the text still to read, which an include replaces by the included file, a line break and
// the rest, and the ends of the included texts still being read, innermost last.
class EtpParser {
public:
    // Neither the text nor the file name is copied, so both must outlive the parser. A null file
    // name becomes an empty string, because the messages print it with %s.
    EtpParser(const char* text, int32_t length, EtpFile& etp, const char* fileName)
        : m_text(text), m_length(length), m_etp(etp), m_fileName(fileName ? fileName : ""),
          m_spliced(AllocKind::CreatureFactories), m_includeEnds(AllocKind::CreatureFactories)
    {
    }

    void Run();

private:
    using Handler = void (EtpParser::*)(const String& command, const String& argument);
    struct Command {
        const char* name;
        Handler handler;
    };
    static const Command kCommands[];

    void Dispatch(const String& command, const String& argument);
    void CheckExtension(const String& command, const String& argument);

    void Collision(const String& command, const String& argument);
    void Model(const String& command, const String& argument);
    void Scale(const String& command, const String& argument);
    void InitPriority(const String& command, const String& argument);
    void AniScript(const String& command, const String& argument);
    void ForceDummyAnims(const String& command, const String& argument);
    void NoDummyAnims(const String& command, const String& argument);
    void Anim(const String& command, const String& argument);
    void Behavior(const String& command, const String& argument);
    void GoScript(const String& command, const String& argument);
    void ParentTune(const String& command, const String& argument);
    void VtxBlendLodDist(const String& command, const String& argument);
    void Flag(const String& command, const String& argument);
    void Include(const String& command, const String& argument);
    void Ignore(const String& command, const String& argument);

    const char* m_text;
    int32_t m_length;
    // Where the line being read starts, and where the next one does.
    int32_t m_lineStart = 0;
    int32_t m_position = 0;
    EtpFile& m_etp;
    const char* m_fileName;
    // Decides which list the anim command adds to. It starts off and holds until a later command
    // switches it, even across the start and end of an included text.
    bool m_dummyAnims = false;
    // Counts all splices of this parse and never goes down, which bounds the total work even where
    // the nesting stays shallow.
    int32_t m_includeCount = 0;
    // The text of the last splice, which m_text points into once an include was read.
    Array<char> m_spliced;
    // Offsets into the current m_text, so each splice has to recompute them. An end that reading
    // has passed stays here until the next splice drops it.
    Array<int32_t> m_includeEnds;
};

const EtpParser::Command EtpParser::kCommands[] = {
    {"collision", &EtpParser::Collision},
    {"model", &EtpParser::Model},
    {"scale", &EtpParser::Scale},
    {"initpriority", &EtpParser::InitPriority},
    {"aniscript", &EtpParser::AniScript},
    {"forcedummyanims", &EtpParser::ForceDummyAnims},
    {"nodummyanims", &EtpParser::NoDummyAnims},
    {"anim", &EtpParser::Anim},
    {"behavior", &EtpParser::Behavior},
    {"goscript", &EtpParser::GoScript},
    {"parenttune", &EtpParser::ParentTune},
    {"vtxblendloddist", &EtpParser::VtxBlendLodDist},
    {"flag", &EtpParser::Flag},
    {"include", &EtpParser::Include},
    {"apinclude", &EtpParser::Ignore},
};

void EtpParser::Run()
{
    // The remove settings start afresh with each parse, while lists such as models are only added
    // to. Included texts are read by this same call, so they don't reset what the outer text has
    // set.
    for (uint32_t& percent : m_etp.removePercent)
        percent = 0;
    for (bool& randomly : m_etp.removeRandomly)
        randomly = false;

    Array<String> tokens(AllocKind::CreatureFactories);
    while (m_position < m_length) {
        m_lineStart = m_position;
        while (m_position < m_length && !IsLineBreak(m_text[m_position]))
            ++m_position;
        String line = String::FromTextLen(m_text + m_lineStart, uint32_t(m_position - m_lineStart));
        // Skips the whole run of breaks, which covers "\r\n" and blank lines. It must happen
        // before Dispatch, because Include takes m_position as the start of the text that is kept
        // after its own line.
        while (m_position < m_length && IsLineBreak(m_text[m_position]))
            ++m_position;

        // Lowers the arguments as well as the command, so names are stored in lower case: "Model
        // Foo" adds "foo".
        line.ToLower();
        tokens.Clear();
        SplitTokens(line, tokens);
        // A command without a separator after it is passed over silently, even one that ignores
        // its argument. Tokens after the second are not looked at.
        if (tokens.Count() >= 2)
            Dispatch(tokens[0], tokens[1]);
    }

    // Checked only after the last line, since the two flags may come in any order and from
    // different included texts. Neither wins: both are cleared.
    if (m_etp.alwaysLit && m_etp.neverLit) {
        DebugPrint("Error in ETP file '%s': you can't have both 'flag alwaysLit' and 'flag neverLit'", m_fileName);
        m_etp.alwaysLit = false;
        m_etp.neverLit = false;
    }
}

void EtpParser::Dispatch(const String& command, const String& argument)
{
    // Only a first token that starts with the slashes makes the line a comment, so "//model foo"
    // is dropped without an unknown-command message.
    if (command.Length() >= 2 && command[0] == '/' && command[1] == '/')
        return;
    for (const Command& entry : kCommands) {
        if (command == entry.name) {
            (this->*entry.handler)(command, argument);
            return;
        }
    }
    for (const RemoveCommand& remove : kRemoveCommands) {
        if (command != remove.name)
            continue;
        // The slot is the word's position in kPlayerCounts. A repeated command for the same slot
        // overwrites it, and an argument that matches none of the words changes nothing.
        for (int32_t slot = 0; slot < 3; ++slot) {
            if (argument == kPlayerCounts[slot]) {
                m_etp.removePercent[slot] = remove.percent;
                m_etp.removeRandomly[slot] = remove.randomly;
            }
        }
        return;
    }
    DebugPrint("unknown command '%s' in ETP file '%s'\n", command.CText(), m_fileName);
}

// Only reports: the callers store the argument whether or not it contains a dot.
void EtpParser::CheckExtension(const String& command, const String& argument)
{
    if (argument.FindCText(".", 0) != String::kNotFound)
        DebugPrint("Error: File extension not allowed in %s specifier '%s' in etp file '%s'\n", command.CText(),
                   argument.CText(), m_fileName);
}

// Reads up to four comma-separated integers into z, radius and the two flag words. The list must
// be written without blanks, because the handler receives only the token up to the next blank or
// tab.
void EtpParser::Collision(const String&, const String& argument)
{
    int32_t values[kCollisionPieces] = {};
    const char* text = argument.CText();
    int32_t length = int32_t(argument.Length());
    int32_t start = 0;
    // Start moves past each comma, and past the length after the last piece, which ends the loop.
    // For "10,20,3" the third piece ends at 7, start becomes 8 and the loop stops, so flagsHigh
    // keeps its initial 0.
    for (int32_t piece = 0; piece < kCollisionPieces && start <= length; ++piece) {
        int32_t end = start;
        while (end < length && text[end] != ',')
            ++end;
        ScanInteger(text + start, end - start, values[piece]);
        start = end + 1;
    }
    EtpCollisionSphere sphere;
    sphere.valid = 1;
    sphere.z = values[0];
    sphere.radius = values[1];
    sphere.flagsLow = values[2];
    sphere.flagsHigh = values[3];
    m_etp.collisionSpheres.Add(sphere);
}

void EtpParser::Model(const String& command, const String& argument)
{
    CheckExtension(command, argument);
    m_etp.models.Add(argument);
}

void EtpParser::Scale(const String&, const String& argument)
{
    ScanFloat(argument.CText(), int32_t(argument.Length()), m_etp.scale);
}

void EtpParser::InitPriority(const String&, const String& argument)
{
    ScanFloat(argument.CText(), int32_t(argument.Length()), m_etp.initPriority);
}

void EtpParser::AniScript(const String& command, const String& argument)
{
    CheckExtension(command, argument);
    m_etp.aniScript = argument;
}

void EtpParser::ForceDummyAnims(const String&, const String&)
{
    // Affects only the anim lines that follow; those already read stay in the list they went to.
    m_dummyAnims = true;
}

void EtpParser::NoDummyAnims(const String&, const String&)
{
    m_dummyAnims = false;
}

void EtpParser::Anim(const String& command, const String& argument)
{
    CheckExtension(command, argument);
    (m_dummyAnims ? m_etp.dummyAnims : m_etp.anims).Add(argument);
}

void EtpParser::Behavior(const String&, const String& argument)
{
    m_etp.behavior = argument;
}

void EtpParser::GoScript(const String& command, const String& argument)
{
    CheckExtension(command, argument);
    m_etp.goScript = argument;
}

void EtpParser::ParentTune(const String& command, const String& argument)
{
    CheckExtension(command, argument);
    m_etp.parentTune = argument;
}

void EtpParser::VtxBlendLodDist(const String&, const String& argument)
{
    ScanFloat(argument.CText(), int32_t(argument.Length()), m_etp.vtxBlendLodDist);
}

void EtpParser::Flag(const String&, const String& argument)
{
    for (const FlagWord& flag : kFlagWords) {
        if (argument == flag.word) {
            m_etp.*flag.field = true;
            return;
        }
    }
    // The mark is static in EtpFile, so one unknown flag silences the message for the later ones
    // in other files too.
    if (EtpFile::s_unknownFlagWarned)
        return;
    EtpFile::s_unknownFlagWarned = true;
    DebugPrint("unrecognized flag \"%s\" in etp file\n%s\n", argument.CText(), m_fileName);
}

// Replaces the remaining text by the included file, a line break and the rest. A failed fetch or a
// reached limit only skips this line, and parsing goes on with the next.
void EtpParser::Include(const String&, const String& argument)
{
    String path;
    RefCountPtr<FileBuffer> file = FetchTemplate(argument, path);
    if (!file) {
        DebugPrint("In etp file %s,\netp include of %s failed", m_fileName, path.CText());
        return;
    }
    // The includes this line is part of; an include on the last line of an included text is nested in it
    // all the same, so that a template ending with an include of itself stops too.
    const int32_t rest = m_position;
    int32_t nesting = 0;
    // An include whose end lies beyond the start of this line still contains it. With ends at 71
    // and 40 and the line starting at 50, the nesting is 1.
    for (int32_t end : m_includeEnds)
        nesting += end > m_lineStart ? 1 : 0;
    if (nesting >= EtpFile::kMostIncludeNesting) {
        DebugPrint("In etp file %s,\netp include of %s failed: includes nest deeper than %d", m_fileName,
                   path.CText(), EtpFile::kMostIncludeNesting);
        return;
    }
    if (m_includeCount >= EtpFile::kMostIncludes) {
        DebugPrint("In etp file %s,\netp include of %s failed: more than %d includes", m_fileName, path.CText(),
                   EtpFile::kMostIncludes);
        return;
    }
    ++m_includeCount;

    const int32_t included = file->Size();
    const int32_t remaining = m_length - rest;
    Array<char> spliced(AllocKind::CreatureFactories);
    spliced.Reserve(included + 1 + remaining);
    const char* bytes = reinterpret_cast<const char*>(file->Data());
    spliced.AddEach(included, [bytes](int32_t i) { return bytes[i]; });
    // Keeps the last line of an included file that lacks a final break from running into the line
    // after the include.
    spliced.Add('\n');
    // May point into m_spliced itself, so the rest must be copied before m_spliced is replaced
    // below.
    const char* after = m_text + rest;
    spliced.AddEach(remaining, [after](int32_t i) { return after[i]; });

    // The ends of the outer includes move with the rest, or end with the included text when nothing of
    // them is left; the included text ends at its length.
    Array<int32_t> ends(AllocKind::CreatureFactories);
    // With the line at 50, rest at 70 and 40 included characters, an end of 100 becomes 100 - 70 +
    // 40 + 1 = 71, an end of 70 becomes 40, and an end of 45 is dropped as already passed.
    for (int32_t end : m_includeEnds) {
        if (end > m_lineStart)
            ends.Add(end > rest ? end - rest + included + 1 : included);
    }
    ends.Add(included);
    m_includeEnds = static_cast<Array<int32_t>&&>(ends);
    m_spliced = static_cast<Array<char>&&>(spliced);
    // The old buffer is gone after the move, so pointer, length and position must all be set anew
    // before Run's loop reads on, now at the first included character.
    m_text = m_spliced.begin();
    m_length = m_spliced.Count();
    m_position = 0;
}

// Gives "apinclude" an entry in the table, so that the command is accepted without effect and not
// reported as unknown.
void EtpParser::Ignore(const String&, const String&)
{
}

EtpFile::EtpFile()
    : models(AllocKind::CreatureFactories), anims(AllocKind::CreatureFactories)
{
}

bool EtpFile::Parse(const char* text, int32_t length, EtpFile& etp, const char* fileName)
{
    // Problems in the text are logged and skipped by the parser, so the result doesn't tell
    // whether every line was understood.
    EtpParser parser(text, length, etp, fileName);
    parser.Run();
    return true;
}

bool EtpFile::Load(const String& name, EtpFile& etp)
{
    String path;
    RefCountPtr<FileBuffer> file = FetchTemplate(name, path);
    // Returns before the EtpFile is touched, so a failed load leaves its contents as they were.
    if (!file)
        return false;
    Array<char> text(AllocKind::CreatureFactories);
    const char* bytes = reinterpret_cast<const char*>(file->Data());
    text.AddEach(file->Size(), [bytes](int32_t i) { return bytes[i]; });
    Parse(text.begin(), text.Count(), etp, path.CText());
    return true;
}

void EtpFile::WriteLines(const String& path, const EtpFile& etp)
{
    FileSystem* fileSystem = FileSystem::Default();
    std::unique_ptr<File> file(fileSystem ? fileSystem->Open(path, File::kWrite) : nullptr);
    if (!file)
        return;
    char line[kWriteLineSize];
    // The format must hold exactly one %s. The length is measured from the buffer because snprintf
    // returns the untruncated length, which could exceed what the buffer holds.
    auto write = [&](const char* format, const String& value) {
        snprintf(line, sizeof line, format, value.CText());
        file->Write(int32_t(strlen(line)), line);
    };
    // Writes the first model only, and no line for an empty value. The tab is one of the
    // separators SplitTokens knows, so Parse can read these lines again.
    if (!etp.models.IsEmpty())
        write("model\t%s\n", etp.models[0]);
    if (!etp.goScript.IsEmpty())
        write("goscript\t%s\n", etp.goScript);
    if (!etp.behavior.IsEmpty())
        write("behavior\t%s\n", etp.behavior);
}

} // namespace vyk
