/*
 * Loads the C-like headers that describe templates and reads their structs and enums into a table
 * of layouts. Load fetches a header and lets Include splice in the files it names; Parse then cuts
 * the text into lines, evens out the white space, groups the tokens by their braces into numbered
 * lists and reads the declarations from those. BuildImage hands the loaded text and a set of
 * values on to BuildStructImage. A file missing at its own path is looked for in the common
 * folder, for headers and includes alike.
 */
#include "vykScene/template/EtemplateHeader.h"

#include "vykApp/frame/GameBase.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/StringArray.h"
#include "vykSys/text/TextTools.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace vyk {

namespace {

constexpr char kIncludeDirective[] = "#include";
constexpr uint32_t kIncludeDirectiveLength = sizeof(kIncludeDirective) - 1;
constexpr char kSourceFolder[] = "src/etemplates/";
constexpr char kCommonFolder[] = "/common/etemplates";
// The directory piece after which the common folder hangs.
constexpr char kTreeRootPiece[] = "Tessivar";
constexpr uint32_t kNone = uint32_t(-1);

using TokenList = std::vector<String>;

// "X:" for a path on drive X, else empty.
String DrivePrefix(const PathParts& parts)
{
    String prefix;
    if (parts.drive) {
        const char drive[2] = {parts.drive, ':'};
        prefix.AppendText(drive, 2);
    }
    return prefix;
}

bool StartsWith(const String& text, const char* prefix)
{
    return text.CompareAt(0, uint32_t(std::strlen(prefix)), prefix) == 0;
}

bool IsComment(const String& token)
{
    return StartsWith(token, "//");
}

void PrintIncludeError(const String& header, const String& name, const char* why)
{
    DebugPrint("Error in ETemplate file %s: Can't include %s.\n\t%s\n", header.CText(), name.CText(), why);
}

// Whether the name may be included from the directory: not absolute, and its "../" never climbs above the
// data tree's root, which lies depth pieces above the directory.
bool StaysInsideTree(const String& name, int32_t depth)
{
    // Refuses an empty name, a leading slash of either kind and a drive such as "C:", since these
    // would not be taken relative to the including directory.
    if (name.IsEmpty() || name[0] == '/' || name[0] == '\\' || (name.Length() > 1 && name[1] == ':'))
        return false;
    String slashed = name;
    slashed.ReplaceChar('\\', '/');
    StringArray pieces;
    pieces.SplitAt(slashed, String::FromText("/"));
    for (const String& piece : pieces) {
        if (piece == "..")
            --depth;
        else if (!piece.IsEmpty() && piece != ".")
            ++depth;
        // Tested after every piece, so a name cannot climb out and come back in. From depth 2,
        // "../../a.h" goes 1, 0, 1 and is accepted, while "../../../a.h" reaches -1 at its third
        // piece and is refused.
        if (depth < 0)
            return false;
    }
    return true;
}

// The number of directory pieces of the directory below the root; 0 when it does not lie under the root.
int32_t DepthBelow(const String& root, const String& directory)
{
    String base = root;
    base.ReplaceChar('\\', '/');
    String dir = directory;
    dir.ReplaceChar('\\', '/');
    // With the base emptied, the directory is counted from its first piece on, the same as for an
    // empty root: "/a/b" then gives 2.
    if (base.IsEmpty() || dir.CompareAt(0, base.Length(), base.CText()) != 0)
        base = String();
    String below = String::Substring(dir, base.Length(), dir.Length() - base.Length());
    StringArray pieces;
    pieces.SplitAt(below, String::FromText("/"));
    int32_t depth = 0;
    for (const String& piece : pieces) {
        // A two-character piece ending in a colon is a drive and not a directory, so it adds no
        // depth.
        if (piece == "..")
            --depth;
        else if (!piece.IsEmpty() && piece != "." && !(piece.Length() == 2 && piece[1] == ':'))
            ++depth;
    }
    return depth < 0 ? 0 : depth;
}

// Stage 1: the text cut into lines, comments on lines of their own.
class LineSplitter {
public:
    // Keeps references to the text and to the caution flag, so both must outlive the splitter.
    LineSplitter(const String& text, bool& cautionNeeded) : m_text(text), m_caution(cautionNeeded) {}

    // The spans between start and i become lines: "int32 a; // x" gives "int32 a; " and "// x".
    // Empty lines, such as the one between '\r' and '\n', are added too and dropped later by
    // Parse. The lines are moved out at the end, so a splitter serves for one call.
    std::vector<String> Split()
    {
        const uint32_t length = m_text.Length();
        uint32_t start = 0;
        uint32_t i = 0;
        while (i < length) {
            const char c = m_text[i];
            if (c == '\n' || c == '\r') {
                Add(String::Substring(m_text, start, i - start));
                start = ++i;
            } else if (c == '/' && i + 1 < length && m_text[i + 1] == '/') {
                // The comment runs on to the line's end, where the break ends it as any line.
                Add(String::Substring(m_text, start, i - start));
                start = i;
                while (i < length && m_text[i] != '\n' && m_text[i] != '\r')
                    ++i;
            } else if (c == '/' && i + 1 < length && m_text[i + 1] == '*') {
                m_caution = true;
                Add(String::Substring(m_text, start, i - start));
                start = i = BlockComment(i);
            } else {
                ++i;
            }
        }
        Add(String::Substring(m_text, start, length - start));
        return std::move(m_lines);
    }

private:
    // Adds the comment from "/*" up to "*/" (dropped), line breaks as blanks; answers the position after it.
    uint32_t BlockComment(uint32_t open)
    {
        uint32_t close = m_text.FindCText("*/", open + 2);
        const uint32_t end = close == kNone ? m_text.Length() : close;
        String line = String::Substring(m_text, open, end - open);
        line.ReplaceChar('\n', ' ');
        line.ReplaceChar('\r', ' ');
        Add(line);
        return close == kNone ? end : close + 2;
    }

    void Add(String line) { m_lines.push_back(std::move(line)); }

    const String& m_text;
    bool& m_caution;
    std::vector<String> m_lines;
};

// Stage 2: no leading or trailing white space, every run of it one blank. The characters are gathered
// first and made into one string: each append would copy the line so far, and a line may be a whole file.
String NormalizeLine(const String& line)
{
    Array<char> out(AllocKind::Region);
    out.Reserve(int32_t(line.Length()));
    bool blank = false;
    for (uint32_t i = 0; i < line.Length(); ++i) {
        const char c = line[i];
        if (IsAsciiSpace(c)) {
            // A blank is only remembered here and written before the next visible character.
            // Leading white space finds the output empty and trailing white space is never
            // followed by anything, so "  int32   a; " becomes "int32 a;".
            blank = !out.IsEmpty();
            continue;
        }
        if (blank)
            out.Add(' ');
        blank = false;
        out.Add(c);
    }
    return String::FromTextLen(out.begin(), uint32_t(out.Count()));
}

// Stage 3: the lines grouped into token lists at their braces, one brace a line.
class BlockBuilder {
public:
    // Lists are numbered in the order they close, so an inner body comes before the list that
    // holds it. The lines "struct A", "{", "int32 x;", "}" give list 0 with "int32" and "x;", and
    // list 1, the outermost, with "struct", "A" and "{0}".
    std::vector<TokenList> Build(const std::vector<String>& lines)
    {
        m_open.emplace_back();
        for (const String& line : lines)
            AddLine(line);
        Close();
        return std::move(m_closed);
    }

private:
    void AddLine(const String& line)
    {
        // A comment stays one token with its blanks, so that it can be matched to the field before
        // it and its braces are not taken for a body's.
        if (IsComment(line)) {
            if (!m_open.empty())
                m_open.back().push_back(line);
            return;
        }
        uint32_t open = line.FindCText("{", 0);
        uint32_t close = line.FindCText("}", 0);
        if (open != kNone) {
            AddText(String::Substring(line, 0, open));
            m_open.emplace_back();
            AddText(String::Substring(line, open + 1, line.Length() - open - 1));
        } else if (close != kNone) {
            AddText(String::Substring(line, 0, close));
            if (Close()) {
                String token;
                // Stands in the enclosing list for the body just closed. Close has already stored
                // that body, so its number is the count less one.
                token.Format(16, "{%d}", int32_t(m_closed.size()) - 1);
                AddText(token);
            }
            AddText(String::Substring(line, close + 1, line.Length() - close - 1));
        } else {
            AddText(line);
        }
    }

    bool Close()
    {
        // With nothing open there is no list to close and no number to give out, so the caller
        // adds no "{N}" token.
        if (m_open.empty())
            return false;
        m_closed.push_back(std::move(m_open.back()));
        m_open.pop_back();
        return true;
    }

    void AddText(String text)
    {
        // After a surplus closing brace no list is open; text is then dropped until another brace
        // opens one.
        if (m_open.empty() || text.IsEmpty())
            return;
        // Sets the line's first star apart so that it becomes a token of its own: "char* name" and
        // "char *name" both give "char", "*", "name". The doubled blanks this leaves produce empty
        // pieces, which are skipped below.
        uint32_t star = text.Length() > 1 ? text.FindCText("*", 1) : kNone;
        if (star != kNone)
            text.Replace(star, 1, " * ", 3);
        StringArray tokens;
        tokens.SplitAt(text, String::FromText(" "));
        for (const String& token : tokens) {
            if (!token.IsEmpty())
                m_open.back().push_back(token);
        }
    }

    std::vector<TokenList> m_open;
    std::vector<TokenList> m_closed;
};

// What a field's comment says about it. descGiven tells an empty description from none at all;
// without one the field's name is shown instead.
struct Attributes {
    String defaultText;
    String desc;
    String sizeOf;
    String resourceType;
    bool descGiven = false;
    uint8_t waypoint = 0;
    uint8_t hide = 0;
};

// Cuts at the first equals sign, so a later one belongs to the value. The callers have already
// found the sign in the piece.
String ValueAfterEquals(const String& piece, bool underscores)
{
    uint32_t equals = piece.FindCText("=", 0);
    String value = String::Substring(piece, equals + 1, piece.Length() - equals - 1);
    CleanToken(value, underscores);
    return value;
}

// The comment is split at blanks, so a value cannot contain one. "// default=5 flag=hide" gives
// the pieces "//", "default=5" and "flag=hide", of which the first matches nothing. A repeated
// default= replaces the earlier one, while waypoint and hide add up.
Attributes ReadAttributes(const String& comment)
{
    Attributes attributes;
    StringArray pieces;
    pieces.SplitAt(NormalizeLine(comment), String::FromText(" "));
    for (const String& piece : pieces) {
        if (piece.FindCText("default=", 0) != kNone) {
            attributes.defaultText = ValueAfterEquals(piece, false);
        } else if (piece.FindCText("desc=", 0) != kNone) {
            attributes.desc = ValueAfterEquals(piece, true);
            attributes.descGiven = true;
        } else if (piece.FindCText("sizeof=", 0) != kNone) {
            attributes.sizeOf = ValueAfterEquals(piece, true);
        } else if (piece.FindCText("flag=", 0) != kNone) {
            String flag = ValueAfterEquals(piece, true);
            if (flag == "waypoint")
                attributes.waypoint = 1;
            else if (flag == "hide")
                attributes.hide = 1;
        } else if (piece.FindCText("resourcetype=", 0) != kNone) {
            attributes.resourceType = ValueAfterEquals(piece, true);
        }
    }
    return attributes;
}

bool IsBaseType(const String& type)
{
    return type == "int16" || type == "int32" || type == "float" || type == "char";
}

// A plain char is kept as a 32-bit integer; "char *" never gets here, because ReadFields has
// already made it a string. A name that is not a base type is taken for a struct.
int32_t KindOfTypeName(const String& type)
{
    if (type == "int16")
        return kTemplateInt16;
    if (type == "int32" || type == "char")
        return kTemplateInt32;
    if (type == "float")
        return kTemplateFloat;
    return kTemplateStruct;
}

// Stage 4's reading of one body.
class DeclarationReader {
public:
    explicit DeclarationReader(EtemplateStructTable& table) : m_table(table) {}

    // False when an array's element type is undefined.
    bool ReadFields(const TokenList& body, EtemplateStruct& entry)
    {
        // Reads declarations of the form: optional "struct" or "enum", type, optional star, name,
        // optional comment. A body that ends in the middle of one drops that declaration and keeps
        // those before it.
        bool ok = true;
        size_t j = 0;
        while (true) {
            while (j < body.size() && IsComment(body[j]))
                ++j;
            if (j >= body.size())
                return ok;
            String type = body[j++];
            int32_t kind = 0;
            if (type == "struct" || type == "enum") {
                if (j >= body.size())
                    return ok;
                // Kind 0 means undecided: a star below may still make it a string or an array, and
                // otherwise the type's name decides.
                kind = type == "enum" ? kTemplateEnum : 0;
                type = body[j++];
            } else if (IsEnum(type)) {
                // An enum can be used without its keyword only once it is in the table, so it must
                // have been read before this body.
                kind = kTemplateEnum;
            }
            if (j < body.size() && body[j] == "*") {
                kind = type == "char" ? kTemplateString : kTemplateArray;
                ++j;
            }
            if (j >= body.size())
                return ok;
            String name = body[j++];
            CleanToken(name, true);
            if (kind == 0)
                kind = KindOfTypeName(type);
            Attributes attributes;
            // Only a comment directly after the name belongs to the field; comments in front of a
            // declaration are skipped at the top of the loop.
            if (j < body.size() && IsComment(body[j]))
                attributes = ReadAttributes(body[j++]);
            // A sizeof= attribute overrides the declared type: the field becomes a count, and
            // Store keeps the attribute's text in place of a default.
            if (!attributes.sizeOf.IsEmpty())
                kind = kTemplateCount;
            // The field is stored all the same and reading goes on, so one pass reports every
            // undefined array type in the body.
            if (kind == kTemplateArray && !IsBaseType(type) && !m_table.Contains(LowerCased(type))) {
                DebugPrint("Etemplate file error, array type '%s' is undefined\n", type.CText());
                ok = false;
            }
            Store(entry, name, kind, type, attributes);
        }
    }

    // An enumerator's value is its place in the list, counted from 0: the third one gets 2.
    // Skipped comments do not count.
    void ReadEnumerators(const TokenList& body, EtemplateStruct& entry)
    {
        for (size_t j = 0; j < body.size(); ++j) {
            if (IsComment(body[j]))
                continue;
            String name = body[j];
            CleanToken(name, true);
            Attributes attributes;
            if (j + 1 < body.size() && IsComment(body[j + 1]))
                attributes = ReadAttributes(body[++j]);
            EtemplateStruct::Field field;
            // The count is read before the name is added below; the other way round the numbering
            // would start at 1.
            field.descriptor.Init(kTemplateEnumerator, entry.fieldNames.Count());
            field.descriptor.hide = attributes.hide;
            field.desc = attributes.descGiven ? attributes.desc : name;
            entry.fieldNames.Add(name);
            entry.fields[name] = field;
        }
    }

private:
    bool IsEnum(const String& type) const
    {
        auto found = m_table.Find(LowerCased(type));
        return found != m_table.end() && found->second.isEnum;
    }

    static void Store(EtemplateStruct& entry, const String& name, int32_t kind, const String& type,
                      const Attributes& attributes)
    {
        // What the descriptor's text means depends on the kind: the type's name for structs,
        // arrays and enums, the sizeof= text for counts, and the default for plain values. The
        // names array keeps the order of declaration, which the map of fields is not asked to do.
        EtemplateStruct::Field field;
        const String* source = &attributes.defaultText;
        if (kind == kTemplateStruct || kind == kTemplateArray || kind == kTemplateEnum)
            source = &type;
        else if (kind == kTemplateCount)
            source = &attributes.sizeOf;
        field.descriptor.SetFromText(*source, kind);
        field.descriptor.waypoint = attributes.waypoint;
        field.descriptor.hide = attributes.hide;
        field.descriptor.resourceType = attributes.resourceType;
        field.desc = attributes.descGiven ? attributes.desc : name;
        entry.fieldNames.Add(name);
        entry.fields[name] = field;
    }

    EtemplateStructTable& m_table;
};

// The body number of a token "{N}", or -1.
int32_t BodyNumber(const String& token)
{
    // "{3}" gives 3, while a token such as "{x" does not match and gives -1.
    int32_t number = -1;
    if (std::sscanf(token.CText(), "{%d}", &number) != 1)
        return -1;
    return number;
}

} // namespace

// Worked out on first use and kept. It also fills m_dataPath, which Include needs. No separator is
// put between the data path and the folder, so the data path must bring its own.
const String& EtemplateHeader::SourceDirectory()
{
    if (m_sourceDirectory.IsEmpty()) {
        GameBase* game = GameBase::Instance();
        m_dataPath = game ? game->DataPath() : String();
        m_sourceDirectory = m_dataPath;
        m_sourceDirectory.AppendCText(kSourceFolder);
    }
    return m_sourceDirectory;
}

String EtemplateHeader::IntroPath(const String& className)
{
    return PathFor(className, "Intro.h");
}

String EtemplateHeader::TunePath(const String& className)
{
    return PathFor(className, "Tune.h");
}

// A creature's behavior name takes the place of its class name where there is one, so classes with
// the same behavior share a header. When the file is found nowhere, the source folder's path is
// returned, and not an empty one.
String EtemplateHeader::PathFor(const String& className, const char* suffix)
{
    String behavior;
    if (BehaviorManager* behaviors = BehaviorManager::Instance())
        behavior = behaviors->GetCreatureBehaviorName(className);
    String path = SourceDirectory();
    path += behavior.IsEmpty() ? className : behavior;
    path.AppendCText(suffix);
    String found = FindWithFallback(path);
    return found.IsEmpty() ? path : found;
}

// Keeps the directory up to and including the piece kTreeRootPiece and hangs the common folder
// there. With R for that piece, "D:/work/R/data/src/etemplates/GuardIntro.h" becomes
// "D:/work/R/common/etemplates/GuardIntro.h". Without such a piece the common folder is added to
// the whole directory.
String EtemplateHeader::CommonFallbackPath(const String& path)
{
    PathParts parts;
    SplitPath(path, parts);
    StringArray pieces;
    pieces.SplitAt(parts.directory, String::FromText("/"));
    String directory;
    for (const String& piece : pieces) {
        if (piece.IsEmpty())
            continue;
        directory.AppendText("/", 1);
        directory += piece;
        if (piece == kTreeRootPiece)
            break;
    }
    directory.AppendCText(kCommonFolder);
    String result = DrivePrefix(parts);
    result += directory;
    result.AppendText("/", 1);
    result += parts.file;
    return result;
}

// Null when there is no loader or it has no such file. The buffer is not freed by the callers
// here, which copy its bytes into their own text.
FileBuffer* EtemplateHeader::Fetch(const String& path)
{
    StreamedFileLoader* loader = StreamedFileLoader::Instance();
    return loader ? loader->GetFile(path) : nullptr;
}

// The answer is the path that worked, or empty when neither did. Callers use it for the fetch and
// for the recorded reference, so a file from the common folder is recorded under its real path.
String EtemplateHeader::FindWithFallback(const String& path)
{
    if (Fetch(path))
        return path;
    String common = CommonFallbackPath(path);
    return Fetch(common) ? common : String();
}

bool EtemplateHeader::Load(const String& path, String& text, ResourceReferences* references, bool record)
{
    // Cleared first, and cleared again by a failing Include, so after a false result the text is
    // empty and not left from an earlier call.
    text = String();
    FileBuffer* file = Fetch(path);
    if (!file)
        return false;
    if (references && record)
        references->Add({kStreamedFileReference, path});
    text = String::FromTextLen(reinterpret_cast<const char*>(file->Data()), uint32_t(file->Size()));
    return Include(path, text, references, record);
}

// Replaces each directive by the file's contents and scans on from the same position, so
// directives inside the included text are found in turn. Names in nested files are resolved
// against the directory of the outermost header, not that of the file they stand in.
bool EtemplateHeader::Include(const String& path, String& text, ResourceReferences* references, bool record)
{
    PathParts parts;
    SplitPath(path, parts);
    String directory = DrivePrefix(parts);
    directory += parts.directory;
    // Called for its effect: it fills m_dataPath, without which the depth below would be measured
    // from an empty root.
    SourceDirectory();
    const int32_t depth = DepthBelow(m_dataPath, parts.directory);

    // The ends of the included texts that enclose the scan position, innermost last.
    std::vector<uint32_t> enclosing;
    int32_t spliced = 0;
    uint32_t at = 0;
    while ((at = text.FindCText(kIncludeDirective, at)) != kNone) {
        // Texts that end at or before this directive no longer enclose it. What is left on the
        // stack is the nesting depth tested below.
        while (!enclosing.empty() && enclosing.back() <= at)
            enclosing.pop_back();
        uint32_t open = text.FindCText("\"", at + kIncludeDirectiveLength);
        uint32_t close = open == kNone ? kNone : text.FindCText("\"", open + 1);
        // A directive without two quotes after it stays in the text, and the scan moves past it;
        // otherwise it would be found again without end.
        if (close == kNone) {
            at += kIncludeDirectiveLength;
            continue;
        }
        String name = String::Substring(text, open + 1, close - open - 1);
        const char* why = nullptr;
        String found;
        // Two limits are needed: a file that includes itself goes deeper with each splice and
        // meets the first, while files that include many others side by side stay shallow and meet
        // only the second.
        if (int32_t(enclosing.size()) >= kMaxIncludeDepth) {
            why = "Includes are nested too deeply (is a file including itself?)";
        } else if (spliced >= kMaxIncludes) {
            why = "Too many includes (do files include each other again and again?)";
        } else if (!StaysInsideTree(name, depth)) {
            why = "Only names inside the data tree can be included";
        } else {
            String resolved = directory;
            resolved.AppendText("/", 1);
            resolved += name;
            found = FindWithFallback(resolved);
            if (found.IsEmpty())
                why = "The binary image will be null and mostly likely things will go rapidly downhill from there";
        }
        // One bad include drops the whole text, so a half-expanded header is not parsed.
        if (why) {
            PrintIncludeError(path, name, why);
            text = String();
            return false;
        }
        if (references && record)
            references->Add({kStreamedFileReference, found});
        FileBuffer* file = Fetch(found);
        // The enclosing texts grow by the difference. A 14-character directive at 100 replaced by
        // a 300-byte file moves an enclosing end from 500 to 786, and the new text's own end is
        // 400. The position itself stays at 100, so the spliced text is scanned next.
        const uint32_t removed = close + 1 - at;
        const uint32_t added = uint32_t(file->Size());
        text.Replace(at, removed, reinterpret_cast<const char*>(file->Data()), added);
        for (uint32_t& end : enclosing)
            end = end + added - removed;
        enclosing.push_back(at + added);
        ++spliced;
    }
    return true;
}

// Adds to the table without clearing it, so types from an earlier call remain known. An undefined
// array type makes the result false, but the remaining declarations are still read and stored.
bool EtemplateHeader::Parse(const String& text, EtemplateStructTable& table)
{
    bool caution = false;
    std::vector<String> lines = LineSplitter(text, caution).Split();
    if (caution)
        ShowCautionOnce();
    std::vector<String> kept;
    for (const String& line : lines) {
        String normal = NormalizeLine(line);
        if (!normal.IsEmpty())
            kept.push_back(normal);
    }
    std::vector<TokenList> blocks = BlockBuilder().Build(kept);

    bool ok = true;
    DeclarationReader reader(table);
    // Runs from the last list, which with balanced braces is the outermost, down to the inner
    // bodies. Within a list the declarations are read in text order, so an array's element type or
    // an enum used without its keyword must be declared above its use.
    for (size_t b = blocks.size(); b-- > 0;) {
        const TokenList& list = blocks[b];
        for (size_t i = 0; i < list.size(); ++i) {
            const String& keyword = list[i];
            if (keyword != "struct" && keyword != "class" && keyword != "enum")
                continue;
            if (i + 1 >= list.size())
                break;
            const String& name = list[i + 1];
            size_t bodyAt = i + 2;
            // Passes over tokens between the name and the body, such as a base class.
            while (bodyAt < list.size() && list[bodyAt][0] != '{')
                ++bodyAt;
            if (bodyAt >= list.size())
                break;
            // Continues behind the body's token, so the tokens just passed over are not examined
            // as keywords.
            i = bodyAt;
            int32_t number = BodyNumber(list[bodyAt]);
            if (number < 0 || size_t(number) >= blocks.size())
                continue;
            EtemplateStruct entry;
            entry.name = name;
            entry.isEnum = keyword == "enum";
            if (entry.isEnum)
                reader.ReadEnumerators(blocks[size_t(number)], entry);
            else if (!reader.ReadFields(blocks[size_t(number)], entry))
                ok = false;
            // A body without fields leaves no entry, so an array of that type is reported as
            // undefined. The key is lower-cased for lookup while the entry's name keeps its case;
            // a later declaration of the same name replaces the earlier one.
            if (entry.fieldNames.Count() > 0)
                table[LowerCased(name)] = std::move(entry);
        }
    }
    return ok;
}

// An empty image means the header or one of its includes could not be loaded. The file's base
// name, without directory and extension, is passed on along with the text.
StructImage EtemplateHeader::BuildImage(const String& headerPath, TemplateValues& values,
                                        ResourceReferences* references, bool record, PointerFixups* fixups)
{
    String text;
    if (!Load(headerPath, text, references, record))
        return StructImage();
    PathParts parts;
    SplitPath(headerPath, parts);
    return BuildStructImage(parts.base, text, values, references, fixups);
}

void EtemplateHeader::ShowCautionOnce()
{
    // The flag is kept in the object and not in a single Parse, so later headers with such
    // comments add no further message.
    if (m_cautionShown)
        return;
    m_cautionShown = true;
    DebugPrint("CAUTION: C-style comment in etemplate file.  Code in comment will be parsed.\n");
}

} // namespace vyk
