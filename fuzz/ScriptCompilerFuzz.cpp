// Feeds arbitrary text to the script compiler: whatever parses as script declarations is compiled as a
// package, every compiled script's objects are made and run for a few updates, and the package is
// compiled a second time with every script changed. The compiler must end on every input without a
// fault; a failed statement is kept in the tree as a placeholder, so the scripts must still write out as
// source text that reads back as the same model. Loops are bounded by the interpreter's own limits; the
// run of an input ends at its first loop the interpreter stops (below).

#include "fuzz/FuzzSupport.h"
#include "tests/support/CountingNativeType.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ScriptCompilerFuzz {

namespace {

constexpr int32_t kUpdates = 3;

vyk::String Written(const vyk::ScriptSource& script)
{
    vyk::String text;
    vyk::SourceTextOut(text, 0, "\n").WriteScript(script);
    return text;
}

// A script with placeholders writes out and reads back to the same text.
void CheckRoundTrip(const vyk::ScriptSource& script)
{
    const vyk::String text = Written(script);
    vyk::TextIn reader(text.CText(), -1, 1);
    vyk::RefCountPtr<vyk::ScriptSource> again = reader.ParseFile();
    if (!again || !(Written(*again) == text))
        abort();
}

// The interpreter stops a loop after the passes one update allows, but each object and each update
// starts with a fresh allowance, and a loop whose every pass calls a method starts its count again with
// each call: an input of many endless loops would run for minutes, which the fuzzer takes for a hang. The
// log counts the interpreter's runaway warnings, and the objects of an input are run no further once
// there is one: the input's run is bounded by one runaway loop.
class RunawayLog : public fuzz::SilentLog {
public:
    void Write(const char* text) override { runaways += std::strstr(text, "Scripted loop ran too long") != nullptr; }

    int32_t runaways = 0;
};

void RunObjects(vyk::Package& package, const RunawayLog& log)
{
    std::vector<vyk::RefCountPtr<vyk::ScriptObject>> objects;
    for (const auto& entry : package.Types()) {
        if (log.runaways > 0)
            return;
        vyk::ScriptType* type = entry.second.Get();
        if (!type->IsCompiled() || (type->Flags() & vyk::ScriptType::kValueType))
            continue;
        vyk::ScriptObject* object = vyk::ScriptManager::Instance()->CreateObject(entry.first, package.Name());
        if (!object)
            continue;
        objects.emplace_back(object);
        object->StartObject();
    }
    for (int32_t update = 0; update < kUpdates; ++update) {
        for (const auto& object : objects) {
            if (log.runaways > 0)
                return;
            object->Resume(0);
        }
    }
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    RunawayLog runaways;
    vyk::DebugLog::SetPrimary(&runaways);
    const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
    fuzz::ScriptManagerScope manager;
    manager->RegisterNativeType(new CountingNativeType("Counter"));
    const int32_t file = manager->RegisterFile(vyk::String::FromText("/fuzz/input.vys"));
    {
        const int32_t name = manager->Names().Intern("fuzz", 4);
        vyk::RefCountPtr<vyk::Package> package(new vyk::Package(name));
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(name));
        vyk::TextIn reader(text.get(), file, 1);
        reader.ParseScripts(source.Get());
        package->SetSource(source.Get());
        vyk::Compiler().Run();
        RunObjects(*package, runaways);
        for (const auto& entry : source->Scripts())
            CheckRoundTrip(*entry.second);
        vyk::Compiler().RunAll();
        RunObjects(*package, runaways);
    }
    fuzz::SilentLog silent;
    vyk::ScriptManager::Instance()->Messages().Flush(&silent);
    fuzz::SilenceDebugLog();
    return 0;
}

} // namespace ScriptCompilerFuzz
