// Feeds arbitrary text to the etemplate header reader as a header's text: its includes are spliced from a
// small set of headers in memory (one including itself), and the result is parsed into a struct table.
// Every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace {

using LoaderService = vyk::Service<vyk::StreamedFileLoader, vyk::AllocKind::TqCommon, "StreamedFileLoader">;

void UseHeaders()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    vyk::StreamManager::Create();
    auto* files = new MemoryFileSystem;
    vyk::FileSystem::SetDefault(new vyk::FileSystem(files, vyk::String(), 0));
    files->files["src/etemplates/Point.h"] = "struct Point\n{\nfloat x; // default=1.5\nfloat y;\n};\n";
    files->files["src/etemplates/Loop.h"] = "#include \"Loop.h\"";
    files->files["/src/etemplates/common/etemplates/Colour.h"] = "enum Colour\n{\nRED, GREEN\n};\n";
    LoaderService::Create<vyk::StreamedFileLoader>(vyk::String());
    vyk::EtemplateHeader::Create();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    UseHeaders();
    {
        vyk::String text = vyk::String::FromTextLen(reinterpret_cast<const char*>(data), uint32_t(size));
        vyk::EtemplateHeader* headers = vyk::EtemplateHeader::Instance();
        if (headers->Include(vyk::String::FromText("src/etemplates/FuzzIntro.h"), text, nullptr, false)) {
            vyk::EtemplateStructTable table;
            headers->Parse(text, table);
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}
