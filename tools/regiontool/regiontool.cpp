// Turns a text of tune values into the ".tun" value file that the tune-data builder reads beside an entity
// template, and a ".tun" file back into that text. One value a line: its dotted field path (the tune
// struct's name lower-cased, then the fields), its kind and its value, separated by blanks; the value of a
// string is the rest of the line. Blank lines and lines starting with '#' are skipped.
//
//   levelkeepertune.soundrange float 3500
//   levelkeepertune.updaterate.mode int32 1
//
// Kinds: int16, int32, float, struct, array, count, char, string, enum, enumerator (or their numbers 1 to
// 10). Integers may be written in decimal or with "0x"; floats are written back as the shortest text that
// reads as the same value, so a ".tun" file goes to text and back byte for byte.
//
//   regiontool tun <text> <file.tun>           writes the value file of the text
//   regiontool text <file.tun> [<text>]        writes the text of the value file (to the output by default)
//   regiontool rgn <region text> <file.rgn>    writes the region file of a region text (RegionText.h)
//   regiontool rgntext <file.rgn> [<text>]     writes the text of a region file
//   regiontool <repository folder>             writes the demo value files: each tools/tune/<name>.txt
//                                              becomes data/assets/etypes/<name>.tun; and the demo regions:
//                                              each data/src/regions/<name>.txt becomes
//                                              data/resources/levels/<name>/<name>.rgn, and each
//                                              data/src/regions/<folder>/<name>.txt becomes
//                                              data/resources/levels/<folder>/<name>.rgn
//   regiontool --check <repository folder>     fails when a demo file differs from what its text gives, or
//                                              does not read back to that text

#include "tools/regiontool/RegionText.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/world/CellGroup.h"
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

using regiontext::ParseText;
using regiontext::TextOf;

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

int TextToRegion(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::string text;
    if (!ReadBytes(source, text)) {
        std::fprintf(stderr, "regiontool: cannot read '%s'\n", source.c_str());
        return 1;
    }
    RegionDBase region;
    std::string file;
    if (!regiontext::ParseRegion(text, source.string(), region) ||
        !regiontext::RegionFileOf(region, target.string(), file))
        return 1;
    return WriteBytes(target, file) ? 0 : 1;
}

int RegionToText(const std::filesystem::path& source, const char* target)
{
    std::string bytes;
    if (!ReadBytes(source, bytes)) {
        std::fprintf(stderr, "regiontool: cannot read '%s'\n", source.c_str());
        return 1;
    }
    RegionDBase region;
    if (!regiontext::ReadRegionFile(bytes, source.string(), region))
        return 1;
    const std::string text = regiontext::RegionTextOf(region);
    if (!target) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    return WriteBytes(target, text) ? 0 : 1;
}

// Writes or checks the region file of one region text.
bool DemoRegion(const std::filesystem::path& source, const std::filesystem::path& target, bool check)
{
    std::string text;
    RegionDBase region;
    if (!ReadBytes(source, text) || !regiontext::ParseRegion(text, source.string(), region)) {
        std::fprintf(stderr, "regiontool: cannot read the region of '%s'\n", source.c_str());
        return false;
    }
    std::string file;
    if (!regiontext::RegionFileOf(region, target.string(), file))
        return false;
    if (!check) {
        std::filesystem::create_directories(target.parent_path());
        if (!WriteBytes(target, file))
            return false;
        std::printf("regiontool: wrote '%s': %zu bytes\n", target.c_str(), file.size());
        return true;
    }
    std::string committed;
    if (!ReadBytes(target, committed) || committed != file) {
        std::fprintf(stderr, "regiontool: '%s' is not what '%s' gives (%zu bytes, %zu written)\n", target.c_str(),
                     source.c_str(), committed.size(), file.size());
        return false;
    }
    RegionDBase back;
    if (!regiontext::ReadRegionFile(committed, target.string(), back) ||
        regiontext::RegionTextOf(back) != regiontext::RegionTextOf(region)) {
        std::fprintf(stderr, "regiontool: '%s' does not read back to the region of '%s'\n", target.c_str(),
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
    const std::filesystem::path regions = root / "data" / "src" / "regions";
    const std::filesystem::path levels = root / "data" / "resources" / "levels";
    std::vector<std::filesystem::path> regionTexts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(regions, error)) {
        if (entry.path().extension() == ".txt")
            regionTexts.push_back(entry.path());
    }
    std::sort(regionTexts.begin(), regionTexts.end());
    for (const std::filesystem::path& source : regionTexts) {
        // The resource manager's rule: a name without a folder lives in a folder of its own name.
        const std::filesystem::path name = source.lexically_relative(regions).replace_extension();
        const std::filesystem::path target = name.has_parent_path()
                                                 ? levels / name.parent_path() / (name.filename().string() + ".rgn")
                                                 : levels / name / (name.string() + ".rgn");
        done = DemoRegion(source, target, check) && done;
    }
    return done ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: regiontool tun <text> <file.tun>\n"
                         "       regiontool text <file.tun> [<text>]\n"
                         "       regiontool rgn <region text> <file.rgn>\n"
                         "       regiontool rgntext <file.rgn> [<region text>]\n"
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
    else if (command == "rgn" && argc == 4)
        result = TextToRegion(argv[2], argv[3]);
    else if (command == "rgntext" && (argc == 3 || argc == 4))
        result = RegionToText(argv[2], argc == 4 ? argv[3] : nullptr);
    else if (command == "--check" && argc == 3)
        result = Demos(argv[2], true);
    else if (argc == 2 && command != "tun" && command != "text" && command != "rgn" && command != "rgntext")
        result = Demos(argv[1], false);
    else
        result = Usage();
    vyk::SymbolManager::Shutdown();
    return result;
}
