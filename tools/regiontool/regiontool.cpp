// Turns a text of tune values into the ".tun" value file that the tune-data builder reads beside an entity
// template, and a ".tun" file back into that text. One value a line: its dotted field path (the tune
// struct's name lower-cased, then the fields), its kind and its value, separated by blanks; the value of a
// string is the rest of the line. Blank lines and lines starting with '#' are skipped.
//
//   levelkeepertune.soundrange float 3500
//   levelkeepertune.updaterate.mode int32 1
//
// Kinds: int16, int32, float, struct, array, count, char, string, enum, enumerator (or their numbers 1 to
// 10). Integers may be written in decimal or with "0x"; floats are written back exactly ("%.9g"), so a
// ".tun" file goes to text and back byte for byte.
//
//   regiontool tun <text> <file.tun>           writes the value file of the text
//   regiontool text <file.tun> [<text>]        writes the text of the value file (to the output by default)
//   regiontool <repository folder>             writes the demo value files: each tools/tune/<name>.txt
//                                              becomes data/assets/etypes/<name>.tun
//   regiontool --check <repository folder>     fails when a demo value file differs from what its text
//                                              gives, or does not read back to that text

#include "vykScene/template/TemplateValue.h"
#include "vykScene/template/TuneData.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The kinds by number, 1 to 10.
constexpr const char* kKindNames[] = {"int16", "int32", "float", "struct", "array",
                                      "count", "char",  "string", "enum", "enumerator"};
constexpr int32_t kKindCount = int32_t(std::size(kKindNames));

constexpr const char* kBlanks = " \t";

bool ReadBytes(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "regiontool: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

// The kind of a name or a number, or 0.
int32_t KindOf(const std::string& text)
{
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
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > int64_t(UINT32_MAX))
        return false;
    word = uint32_t(value);
    return true;
}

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

// One line into values; false, with a message naming the place, when it cannot be read.
bool ParseLine(const std::string& line, const std::string& where, vyk::TemplateValues& values)
{
    const size_t pathEnd = line.find_first_of(kBlanks);
    const size_t kindStart = line.find_first_not_of(kBlanks, pathEnd);
    if (pathEnd == std::string::npos || kindStart == std::string::npos) {
        std::fprintf(stderr, "regiontool: %s: a line is a path, a kind and a value\n", where.c_str());
        return false;
    }
    const size_t kindEnd = std::min(line.find_first_of(kBlanks, kindStart), line.size());
    const int32_t kind = KindOf(line.substr(kindStart, kindEnd - kindStart));
    if (kind == 0) {
        std::fprintf(stderr, "regiontool: %s: unknown kind '%s'\n", where.c_str(),
                     line.substr(kindStart, kindEnd - kindStart).c_str());
        return false;
    }
    const size_t valueStart = std::min(line.find_first_not_of(kBlanks, kindEnd), line.size());
    const std::string value = line.substr(valueStart);
    vyk::TemplateValue entry;
    entry.kind = kind;
    if (kind == vyk::kTemplateString) {
        entry.text = vyk::String::FromTextLen(value.data(), uint32_t(value.size()));
    } else if (!(kind == vyk::kTemplateFloat ? ParseFloat(value, entry.word) : ParseInteger(value, entry.word))) {
        std::fprintf(stderr, "regiontool: %s: '%s' is no %s\n", where.c_str(), value.c_str(), kKindNames[kind - 1]);
        return false;
    }
    values[vyk::Symbol::FromText(line.substr(0, pathEnd).c_str())] = entry;
    return true;
}

bool ParseText(const std::string& text, const std::string& source, vyk::TemplateValues& values)
{
    std::istringstream lines(text);
    std::string line;
    bool parsed = true;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t end = line.find_last_not_of(" \t\r");
        line.resize(end == std::string::npos ? 0 : end + 1);
        if (line.empty() || line[0] == '#')
            continue;
        parsed = ParseLine(line, source + ":" + std::to_string(number), values) && parsed;
    }
    return parsed;
}

std::string TextOf(const vyk::TemplateValues& values)
{
    std::string text;
    char value[32];
    for (const auto& [path, entry] : values) {
        const char* kindName =
            entry.kind >= 1 && entry.kind <= kKindCount ? kKindNames[entry.kind - 1] : nullptr;
        text += path.CText();
        text += ' ';
        text += kindName ? kindName : std::to_string(entry.kind);
        if (entry.kind == vyk::kTemplateString) {
            if (!entry.text.IsEmpty())
                text += ' ' + std::string(entry.text.CText(), entry.text.Length());
        } else {
            if (entry.kind == vyk::kTemplateFloat)
                std::snprintf(value, sizeof value, "%.9g", double(entry.FloatValue()));
            else
                std::snprintf(value, sizeof value, "%" PRId32, entry.IntValue());
            text += ' ';
            text += value;
        }
        text += '\n';
    }
    return text;
}

std::string TunOf(const vyk::TemplateValues& values)
{
    const vyk::Array<uint8_t> bytes = vyk::TuneDataLoader::WriteValuesFile(values);
    return std::string(bytes.begin(), bytes.end());
}

// The text of a ".tun" file's bytes; false when they do not read whole.
bool TextOfTun(const std::string& bytes, const std::string& source, std::string& text)
{
    vyk::TemplateValues values;
    if (!vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
                                             values, vyk::String::FromText(source.c_str())))
        return false;
    text = TextOf(values);
    return true;
}

// The text's lines without blank lines and comments, each without trailing blanks.
std::string ValueLines(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        const size_t end = line.find_last_not_of(" \t\r");
        line.resize(end == std::string::npos ? 0 : end + 1);
        if (!line.empty() && line[0] != '#')
            out += line + '\n';
    }
    return out;
}

int TextToTun(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::string text;
    if (!ReadBytes(source, text)) {
        std::fprintf(stderr, "regiontool: cannot read '%s'\n", source.c_str());
        return 1;
    }
    vyk::TemplateValues values;
    if (!ParseText(text, source.string(), values))
        return 1;
    return WriteBytes(target, TunOf(values)) ? 0 : 1;
}

int TunToText(const std::filesystem::path& source, const char* target)
{
    std::string bytes, text;
    if (!ReadBytes(source, bytes)) {
        std::fprintf(stderr, "regiontool: cannot read '%s'\n", source.c_str());
        return 1;
    }
    if (!TextOfTun(bytes, source.string(), text)) {
        std::fprintf(stderr, "regiontool: '%s' is no value file\n", source.c_str());
        return 1;
    }
    if (!target) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    return WriteBytes(target, text) ? 0 : 1;
}

// Writes or checks the demo value file of one text.
bool Demo(const std::filesystem::path& source, const std::filesystem::path& target, bool check)
{
    std::string text;
    vyk::TemplateValues values;
    if (!ReadBytes(source, text) || !ParseText(text, source.string(), values)) {
        std::fprintf(stderr, "regiontool: cannot read the values of '%s'\n", source.c_str());
        return false;
    }
    const std::string tun = TunOf(values);
    if (!check) {
        if (!WriteBytes(target, tun))
            return false;
        std::printf("regiontool: wrote '%s': %zu bytes\n", target.c_str(), tun.size());
        return true;
    }
    std::string committed, back;
    if (!ReadBytes(target, committed) || committed != tun) {
        std::fprintf(stderr, "regiontool: '%s' is not what '%s' gives (%zu bytes, %zu written)\n", target.c_str(),
                     source.c_str(), committed.size(), tun.size());
        return false;
    }
    if (!TextOfTun(committed, target.string(), back) || back != ValueLines(text)) {
        std::fprintf(stderr, "regiontool: '%s' does not read back to the lines of '%s'\n", target.c_str(),
                     source.c_str());
        return false;
    }
    std::printf("regiontool: '%s' is up to date and reads back to its text\n", target.c_str());
    return true;
}

int Demos(const std::filesystem::path& root, bool check)
{
    const std::filesystem::path sources = root / "tools" / "tune";
    const std::filesystem::path targets = root / "data" / "assets" / "etypes";
    std::vector<std::filesystem::path> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sources, error)) {
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path());
    }
    if (error || names.empty()) {
        std::fprintf(stderr, "regiontool: no texts of values in '%s'\n", sources.c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());
    bool done = true;
    for (const std::filesystem::path& source : names)
        done = Demo(source, targets / source.stem().replace_extension(".tun"), check) && done;
    return done ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: regiontool tun <text> <file.tun>\n"
                         "       regiontool text <file.tun> [<text>]\n"
                         "       regiontool [--check] <repository folder>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    int result;
    vyk::SymbolManager::Create();
    if (command == "tun" && argc == 4)
        result = TextToTun(argv[2], argv[3]);
    else if (command == "text" && (argc == 3 || argc == 4))
        result = TunToText(argv[2], argc == 4 ? argv[3] : nullptr);
    else if (command == "--check" && argc == 3)
        result = Demos(argv[2], true);
    else if (argc == 2 && command != "tun" && command != "text")
        result = Demos(argv[1], false);
    else
        result = Usage();
    vyk::SymbolManager::Shutdown();
    return result;
}
