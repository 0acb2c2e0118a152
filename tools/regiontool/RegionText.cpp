/*
 * Turns value lines and region texts into memory structures and back, and a region database into
 * region file bytes and back. ParseText and ParseRegion cut a text into numbered lines and pass
 * value lines to ParseLine, which puts them into a TemplateValues map; TextOf writes such a map
 * out, and RegionTextOf calls it for the values of an actor. A bad line is reported on stderr and
 * parsing goes on, so one run can show several errors before false is returned. Paths become
 * vyk::Symbol names, and main creates the SymbolManager before it calls in here.
 */
#include "tools/regiontool/RegionText.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/world/CellGroup.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace regiontext {

namespace {

// The kinds by number, 1 to 10.
constexpr const char* kKindNames[] = {"int16", "int32", "float", "struct", "array",
                                      "count", "char",  "string", "enum", "enumerator"};
// Kinds start at 1 and the table at 0, so a kind from 1 to kKindCount is looked up as
// kKindNames[kind - 1].
constexpr int32_t kKindCount = int32_t(std::size(kKindNames));

constexpr const char* kBlanks = " \t";

// The kind of a name or a number, or 0.
int32_t KindOf(const std::string& text)
{
    // The number is compared as text: "3" and "float" both give 3, while "03" gives 0.
    for (int32_t kind = 1; kind <= kKindCount; ++kind) {
        if (text == kKindNames[kind - 1] || text == std::to_string(kind))
            return kind;
    }
    return 0;
}

// A 32-bit word from a decimal or "0x" number, signed or unsigned; false when the text is no such number.
bool ParseInteger(const std::string& text, uint32_t& word)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    // The 64-bit result leaves room for both the signed and the unsigned range: -1 and 4294967295
    // are both taken and both give the word 0xFFFFFFFF. Text left over after the number, as in
    // "12x", is refused.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > int64_t(UINT32_MAX))
        return false;
    word = uint32_t(value);
    return true;
}

// Hands back the bits of the float, since a value keeps its number as a word: "1.5" gives
// 0x3FC00000. strtof also takes "inf" and "nan", which is why ParseRegion tests a position with
// IsFinite.
bool ParseFloat(const std::string& text, uint32_t& word)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (*end != '\0')
        return false;
    word = std::bit_cast<uint32_t>(value);
    return true;
}

// A NUL byte would end a path or a name early, so the text written back would differ from the text read.
// The shortest text that reads back to the same float: 0.15 stays 0.15 rather than 0.150000006.
std::string FloatText(float value)
{
    char text[32];
    // to_chars writes no terminating NUL, so the string is built from the two pointers. The
    // shortest form of a float fits well within 32 characters, so the error code is not looked at.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

// Called before a line is parsed, because the parsers pass c_str() on and that would be read only
// up to the NUL.
bool HoldsNul(const std::string& line, const std::string& where)
{
    if (line.find('\0') == std::string::npos)
        return false;
    std::fprintf(stderr, "regiontool: %s: a line holds a NUL byte\n", where.c_str());
    return true;
}

} // namespace

// One line into values; false, with a message naming the place, when it cannot be read.
bool ParseLine(const std::string& line, const std::string& where, vyk::TemplateValues& values)
{
    const size_t pathEnd = line.find_first_of(kBlanks);
    // When the line has no blank, pathEnd is npos and this search gives npos too, so both cases
    // can be tested together below.
    const size_t kindStart = line.find_first_not_of(kBlanks, pathEnd);
    if (pathEnd == std::string::npos || kindStart == std::string::npos) {
        std::fprintf(stderr, "regiontool: %s: a line is a path, a kind and a value\n", where.c_str());
        return false;
    }
    // npos is the largest size_t, so min turns "not found" into the end of the line. In "a.b float
    // 3500" the path ends at 3, the kind spans 4 to 9 and the value starts at 10.
    const size_t kindEnd = std::min(line.find_first_of(kBlanks, kindStart), line.size());
    const int32_t kind = KindOf(line.substr(kindStart, kindEnd - kindStart));
    if (kind == 0) {
        std::fprintf(stderr, "regiontool: %s: unknown kind '%s'\n", where.c_str(),
                     line.substr(kindStart, kindEnd - kindStart).c_str());
        return false;
    }
    // A line without a value gets an empty one here, as substr accepts the line's size but throws
    // on npos. That is a valid empty string; the number parsers refuse it.
    const size_t valueStart = std::min(line.find_first_not_of(kBlanks, kindEnd), line.size());
    const std::string value = line.substr(valueStart);
    vyk::TemplateValue entry;
    entry.kind = kind;
    // A string takes the rest of the line with its inner blanks. Kinds other than string and
    // float, struct and array among them, carry an integer word.
    if (kind == vyk::kTemplateString) {
        entry.text = vyk::String::FromTextLen(value.data(), uint32_t(value.size()));
    } else if (!(kind == vyk::kTemplateFloat ? ParseFloat(value, entry.word) : ParseInteger(value, entry.word))) {
        std::fprintf(stderr, "regiontool: %s: '%s' is no %s\n", where.c_str(), value.c_str(), kKindNames[kind - 1]);
        return false;
    }
    // A path is a name of the one name table: once that is full, every new path would be the empty name.
    const vyk::Symbol path = vyk::Symbol::FromText(line.substr(0, pathEnd).c_str());
    if (path.IsEmpty()) {
        std::fprintf(stderr, "regiontool: %s: the path '%s' finds no room among the names\n", where.c_str(),
                     line.substr(0, pathEnd).c_str());
        return false;
    }
    // Reached only when the whole line was good, so a failed line leaves the map as it was. A path
    // given twice keeps the later value.
    values[path] = entry;
    return true;
}

bool ParseText(const std::string& text, const std::string& source, vyk::TemplateValues& values)
{
    std::istringstream lines(text);
    std::string line;
    bool parsed = true;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Dropping '\r' lets texts with CRLF line ends through. It also means that a string value
        // cannot end in a blank.
        const size_t end = line.find_last_not_of(" \t\r");
        line.resize(end == std::string::npos ? 0 : end + 1);
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = source + ":" + std::to_string(number);
        if (HoldsNul(line, where)) {
            parsed = false;
            continue;
        }
        // ParseLine stands first so that it still runs after an earlier failure; with the operands
        // swapped, && would skip the remaining lines.
        parsed = ParseLine(line, where, values) && parsed;
    }
    return parsed;
}

// Writes one fixed form: single blanks, known kinds by name, integers in decimal, lines in the
// map's order. The Demo check in regiontool compares this with the source's own lines, so a source
// with "0x10" or another line order does not pass it.
std::string TextOf(const vyk::TemplateValues& values)
{
    std::string text;
    char value[32];
    for (const auto& [path, entry] : values) {
        // A kind outside 1 to 10 would index past the table, so its number is written instead.
        const char* kindName =
            entry.kind >= 1 && entry.kind <= kKindCount ? kKindNames[entry.kind - 1] : nullptr;
        text += path.CText();
        text += ' ';
        text += kindName ? kindName : std::to_string(entry.kind);
        if (entry.kind == vyk::kTemplateString) {
            // An empty string gets no blank after its kind, which matches lines trimmed at the
            // end; ParseLine reads it back as empty.
            if (!entry.text.IsEmpty())
                text += ' ' + std::string(entry.text.CText(), entry.text.Length());
        } else {
            if (entry.kind == vyk::kTemplateFloat) {
                text += ' ' + FloatText(entry.FloatValue());
            } else {
                std::snprintf(value, sizeof value, "%" PRId32, entry.IntValue());
                text += ' ';
                text += value;
            }
        }
        text += '\n';
    }
    return text;
}


namespace {

// Value paths with this prefix are left out of a region's text, where the rotation has a line of
// its own.
const char* const kReserved = "reserved.rot.";

// The words of a line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Three floats after the keyword.
bool ParseVec3(const std::vector<std::string>& words, vyk::Vec3& out)
{
    // The keyword counts as a word, so three numbers make four. out is set only after the three
    // have been read.
    if (words.size() != 4)
        return false;
    float values[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t word = 0;
        if (!ParseFloat(words[size_t(i) + 1], word))
            return false;
        values[i] = std::bit_cast<float>(word);
    }
    out = {values[0], values[1], values[2]};
    return true;
}

vyk::String Text(const std::string& word)
{
    return vyk::String::FromTextLen(word.data(), uint32_t(word.size()));
}

} // namespace

// Two variables hold the state: named is set by the first 'region' line, and data is the actor
// being filled, null until the first 'actor' line. An actor is added to the region when the next
// one starts or the text ends, once its position, rotation and values are in. The region may be
// partly filled when false is returned.
bool ParseRegion(const std::string& text, const std::string& source, RegionDBase& region)
{
    std::istringstream lines(text);
    std::string line;
    bool parsed = true;
    bool named = false;
    vyk::String type, name;
    std::unique_ptr<vyk::ActorData> data;
    const auto addActor = [&]() {
        if (!data)
            return;
        // AddActor returns the name it stored, and a name other than the one asked for counts as a
        // refusal. The message gives just the source, since by now the reader is past the actor's
        // lines.
        const vyk::String stored = region.AddActor(vyk::ActorRecord{std::move(data), type, name});
        if (stored != name) {
            std::fprintf(stderr, "regiontool: %s: the actor '%s' of type '%s' is refused\n", source.c_str(),
                         name.CText(), type.CText());
            parsed = false;
        }
    };
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t end = line.find_last_not_of(" \t\r");
        line.resize(end == std::string::npos ? 0 : end + 1);
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // Region lines may be indented, but ParseLine takes the path from the first column, so
        // leading blanks must go.
        line.erase(0, start);
        const std::string where = source + ":" + std::to_string(number);
        if (HoldsNul(line, where)) {
            parsed = false;
            continue;
        }
        const std::vector<std::string> words = Words(line);
        // A line of form feeds or vertical tabs survives the trimming above yet splits into no
        // words, and words[0] would then be out of bounds.
        if (words.empty())
            continue;
        const std::string& keyword = words[0];
        // Each branch also tests whether the keyword is allowed at this point. A second 'region'
        // line before the first actor, for instance, falls through to the "unexpected line"
        // message.
        if (keyword == "region" && words.size() == 2 && !named) {
            region.SetName(Text(words[1]));
            named = true;
        } else if (keyword == "cellgroup" && words.size() == 2 && named && !data) {
            region.cellGroups.Add({Text(words[1]), nullptr});
        } else if (keyword == "actor" && words.size() == 3 && named) {
            // Must come before type and name are overwritten, because the lambda reads them by
            // reference for the previous actor.
            addActor();
            type = Text(words[1]);
            name = Text(words[2]);
            data = std::make_unique<vyk::ActorData>();
        } else if ((keyword == "position" || keyword == "rotation") && data) {
            vyk::Vec3 value;
            if (!ParseVec3(words, value)) {
                std::fprintf(stderr, "regiontool: %s: '%s' takes three numbers\n", where.c_str(), keyword.c_str());
                parsed = false;
            } else if (keyword == "position" && !value.IsFinite()) {
                // A region file's reader leaves out an actor that stands nowhere.
                std::fprintf(stderr, "regiontool: %s: a position is three finite numbers\n", where.c_str());
                parsed = false;
            } else if (keyword == "position") {
                data->position = value;
            } else {
                data->SetRotation(value);
            }
        } else if (data && words.size() >= 2) {
            // The whole line is passed rather than its words, so a string value keeps its inner
            // blanks.
            parsed = ParseLine(line, where, data->values) && parsed;
        } else {
            std::fprintf(stderr, "regiontool: %s: unexpected line '%s'\n", where.c_str(), line.c_str());
            parsed = false;
        }
    }
    // The last actor has no 'actor' line after it to add it.
    addActor();
    if (!named) {
        std::fprintf(stderr, "regiontool: %s: no 'region' line\n", source.c_str());
        return false;
    }
    return parsed;
}

// Actors come out grouped by type, not in the order of the text they came from. DemoRegion
// therefore compares two results of this function instead of comparing with the source text.
std::string RegionTextOf(RegionDBase& region)
{
    const auto std = [](const vyk::String& text) { return std::string(text.CText(), text.Length()); };
    std::string text = "region " + std(region.Name()) + "\n";
    for (const RegionDBase::CellGroupEntry& entry : region.cellGroups)
        text += "cellgroup " + std(entry.name) + "\n";
    for (const auto& group : region.Types()) {
        if (!group.second)
            continue;
        for (const auto& actor : *group.second) {
            vyk::ActorData& data = *actor.second;
            text += "actor " + std(group.first) + " " + std(actor.first) + "\n";
            text += "position " + FloatText(data.position.x) + " " + FloatText(data.position.y) + " " +
                    FloatText(data.position.z) + "\n";
            const vyk::Vec3 rotation = data.GetRotation();
            text += "rotation " + FloatText(rotation.x) + " " + FloatText(rotation.y) + " " + FloatText(rotation.z) +
                    "\n";
            // The values are copied without the reserved paths, so that TextOf can write them
            // unchanged and data stays untouched.
            vyk::TemplateValues values;
            for (const auto& [path, value] : data.values) {
                if (std::strncmp(path.CText(), kReserved, std::strlen(kReserved)) != 0)
                    values[path] = value;
            }
            text += TextOf(values);
        }
    }
    return text;
}

bool RegionFileOf(RegionDBase& region, const std::string& target, std::string& file)
{
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::Region);
    {
        // The inner block ends the output's life before memory.Written() is called.
        vyk::ResourceOutput output(&memory, &region.Symbols());
        if (!region.Write(output, false)) {
            std::fprintf(stderr, "regiontool: %s: the region does not fit a region file\n", target.c_str());
            return false;
        }
    }
    const vyk::DataBuffer written = memory.Written();
    // Copies the bytes, as memory is gone once the function returns. On failure file is left as it
    // was.
    file.assign(reinterpret_cast<const char*>(written.Data()), written.Size());
    return true;
}

bool ReadRegionFile(const std::string& bytes, const std::string& source, RegionDBase& region)
{
    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    input.SetSymbolTableShared(&region.Symbols());
    region.fileName = vyk::String::FromText(source.c_str());
    // Success is judged by the region's fault count afterwards, so a region that gives false may
    // still hold what was read.
    region.ReadAll(input);
    if (region.FileFaults() == 0)
        return true;
    std::fprintf(stderr, "regiontool: %s: the region file has %d faults\n", source.c_str(), region.FileFaults());
    return false;
}

} // namespace regiontext
