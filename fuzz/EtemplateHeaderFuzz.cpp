// Feeds arbitrary text to the etemplate header reader as a header's text: its includes are spliced from a
// small set of headers in memory (one including itself), and the result is parsed into a struct table and
// built into the image of the struct "S" with a few values. Every pointer slot of the image must name a
// byte inside it, and every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdlib>

namespace EtemplateHeaderFuzz {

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
    fuzz::RecordSymbolCounts();
}

void Set(vyk::TemplateValues& values, const char* path, int32_t kind, int32_t word, const char* text = "")
{
    vyk::TemplateValue& value = values[vyk::Symbol::FromText(path)];
    value.Init(kind, word);
    value.text = vyk::String::FromText(text);
}

void BuildWithValues(const vyk::String& text)
{
    vyk::TemplateValues values;
    Set(values, "s.points", vyk::kTemplateArray, 3);
    Set(values, "s.points.1.x", vyk::kTemplateInt32, 7);
    Set(values, "s.name", vyk::kTemplateString, 0, "abc");
    Set(values, "s.count", vyk::kTemplateInt16, -5);
    Set(values, "s.x", vyk::kTemplateFloat, 0x7FC00000);
    vyk::ResourceReferences resources;
    vyk::PointerFixups fixups;
    vyk::StructImage image =
        vyk::BuildStructImage(vyk::String::FromText("S"), text, values, &resources, &fixups);
    for (const vyk::PointerFixup& fixup : fixups) {
        if (fixup.at < 0 || fixup.at + 4 > image.Size() || fixup.target <= 0 || fixup.target >= image.Size() ||
            image.Word(fixup.at) != fixup.target)
            abort();
    }
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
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
            BuildWithValues(text);
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace EtemplateHeaderFuzz
