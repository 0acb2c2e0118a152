// Feeds arbitrary text to the parser of the resource manager's override file, with one to four locales
// chosen by the first byte, then resolves and lists a few paths through the tree it built. The parser
// must never read past the text, whatever its lines and flags, and neither the parse nor the tree's
// destruction may take time or stack beyond the text's size.
//
// The seeds (corpus/OverrideFileFuzz) are written by the target: run it with the environment variable
// VYK_OVERRIDE_SEEDS naming a folder. The large ones name thousands of folders and paths at and past
// the depth limit, the inputs on which the parser's faults of size showed.

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace OverrideFileFuzz {

namespace {

const char* const kLocales[] = {"english", "french", "german"};
const char* const kNames[] = {"a", "a/b", "$a/b", "town"};

// The first byte adds two locales to "default": three locales, 12 flags a line.
constexpr char kThreeLocales = 2;

void WriteSeeds(const char* folder)
{
    std::string many(1, kThreeLocales);
    for (int i = 0; i < 4000; ++i) {
        const std::string folderName = "resources/sounds/s" + std::to_string(i) + "/";
        many += folderName + "s.mus:" + (i % 3 ? "000001000000\n" : "010000000100\n");
        if (i % 7 == 0)
            many += folderName + "pc/s.mus:000000000001\n";
    }
    many += "assets/textures/a/a.tga:000001000000\nresources/models/a/b.chn:000000000100\n";
    fuzz::WriteSeed(folder, "many-folders", many);

    std::string deep(1, kThreeLocales);
    std::string path = "resources/models/";
    for (int i = 2; i < 256; ++i)
        path += "d/";
    deep += path + "a.chn:000001000000\n";
    deep += path + "d/d/b.chn:000001000000\n";
    std::string deeper;
    for (int i = 0; i < 40000; ++i)
        deeper += "e/";
    deep += deeper + "c.chn:000001000000\nresources/models/a/a.chn:000001000000\n";
    fuzz::WriteSeed(folder, "deep-paths", deep);
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_OVERRIDE_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    if (size == 0)
        return 0;
    {
        vyk::ResourceManager manager("/data/");
        manager.SetLoadOverrideFile(false);
        for (int i = 0; i < data[0] % 4; ++i)
            manager.AddLocale(vyk::Symbol::FromText(kLocales[i]));
        manager.SetCurrentLocale(vyk::Symbol::FromText("english"));
        manager.ParseOverrides(reinterpret_cast<const char*>(data + 1), size - 1);
        for (const char* name : kNames) {
            for (vyk::ResourceType type : {vyk::kResourceModel, vyk::kResourceTexture, vyk::kResourceMusic}) {
                manager.ResolvePath(type, vyk::String::FromText(name), data[0] >> 4 & 3, 0);
                vyk::Array<vyk::Symbol> variants;
                manager.ListVariants(variants, type, vyk::String::FromText(name), 0);
            }
        }
    }
    return 0;
}

} // namespace OverrideFileFuzz
