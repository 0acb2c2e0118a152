// Feeds arbitrary text to the parser of the resource manager's override file, with one to four locales
// chosen by the first byte, then resolves and lists a few paths through the tree it built. The parser
// must never read past the text, whatever its lines and flags.

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* const kLocales[] = {"english", "french", "german"};
const char* const kNames[] = {"a", "a/b", "$a/b", "town"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
