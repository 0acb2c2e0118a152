// Writes the game's demo effect definitions: each source tools/effects/<name>.txt, a keyword table in its
// text form, becomes the particle effect file data/resources/effects/<name>/<name>.fx, where the effect
// manager looks for the effect <name>: every resource lives in a folder of its own name.
//
//   fxgen <repository folder>

#include "vykFile/chunk/DataBuffer.h"
#include "vykRender/effect/EffectFile.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole source into memory, has the effect writer turn it into bytes and replaces the
// target with them. It returns false, after a message on stderr, when the source can't be opened
// or the target can't be written. The target's folder must already exist, since opening an output
// stream creates none.
bool Convert(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the input rather than the text stream: an empty source makes the insertion above fail
    // on text, yet goes on as empty text.
    if (!in) {
        std::fprintf(stderr, "fxgen: cannot read %s\n", source.c_str());
        return false;
    }
    const std::string sourceText = text.str();
    const vyk::DataBuffer bytes = vyk::WriteParticleEffectFile(
        vyk::String::FromTextLen(sourceText.data(), uint32_t(sourceText.size())), source.filename().c_str());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.Data()), std::streamsize(bytes.Size()));
    if (!out) {
        std::fprintf(stderr, "fxgen: cannot write %s\n", target.c_str());
        return false;
    }
    std::printf("fxgen: %s\n", target.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxgen <repository folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path sources = root / "tools" / "effects";
    const std::filesystem::path targets = root / "data" / "resources" / "effects";
    std::vector<std::filesystem::path> names;
    std::error_code error;
    // With the error code given, a folder that can't be opened yields no entries instead of
    // throwing, and the test after the loop reports it.
    for (const auto& entry : std::filesystem::directory_iterator(sources, error)) {
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path());
    }
    if (error) {
        std::fprintf(stderr, "fxgen: cannot list %s\n", sources.c_str());
        return 1;
    }
    // Directory order is unspecified; sorting keeps the order of work and messages the same
    // between runs.
    std::sort(names.begin(), names.end());
    vyk::SymbolManager::Create();
    bool written = true;
    for (const std::filesystem::path& source : names) {
        const std::filesystem::path folder = targets / source.stem();
        // A failure here isn't tested: without the folder, Convert fails to open its target and
        // reports that.
        std::filesystem::create_directories(folder, error);
        // Convert stands left of the && so that it still runs after an earlier failure; smoke.txt
        // goes to smoke/smoke.fx.
        written = Convert(source, folder / source.stem().replace_extension(".fx")) && written;
    }
    vyk::SymbolManager::Shutdown();
    return written ? 0 : 1;
}
