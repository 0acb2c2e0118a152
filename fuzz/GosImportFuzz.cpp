// Feeds arbitrary text to the import of a region's ".gos" script file into a small region package of two
// script types. A text whose scripts all parse gives the types of their names the imported definitions;
// a text with one script that does not parse must leave every type as it was. Either way the import must
// end without reading past the text, and every type must still write as source text.

#include "fuzz/FuzzSupport.h"
#include "tests/support/CountingNativeType.h"
#include "vykScene/region/RegionScripts.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace GosImportFuzz {

namespace {

constexpr const char* kPackage = "nodelete script Front : door\n{\n    data waypoints route = \"0100000000000000"
                                 "0000000000000000\";\n}\nnodelete script Back : door\n{\n    data int pulls;\n}\n";

vyk::String Written(const vyk::PackageSource& source)
{
    vyk::String text;
    vyk::SourceTextOut out(text, 0, "\r\n");
    for (const auto& entry : source.Scripts())
        out.WriteScript(*entry.second);
    return text;
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
    fuzz::ScriptManagerScope manager;
    manager->RegisterNativeType(new CountingNativeType("waypoints"));
    vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(manager->Names().Intern(vyk::String::FromText("gos"))));
    {
        vyk::TextIn reader(kPackage, -1, 1);
        if (!reader.ParseScripts(source.Get()))
            abort();
    }
    const vyk::String before = Written(*source);
    const bool imported = ImportScriptText(*source, text.get(), -1);
    const vyk::String after = Written(*source);
    if (!imported && !(after == before))
        abort();
    fuzz::SilentLog silent;
    manager->Messages().Flush(&silent);
    return 0;
}

} // namespace GosImportFuzz
