/*
 * Turns script text held in memory into packages and compiles them through the shared script
 * manager. Add parses a text into a package's source, and Compile then runs the compiler and joins
 * its queued messages into one string. The two readers at the end fetch such texts from disc.
 */
#include "tests/support/SourcePackages.h"

#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/log/DebugLog.h"

#include <cstdio>
#include <cstring>

namespace {

// Takes the compiler's messages once they are read.
class DiscardLog final : public vyk::DebugLog {
public:
    DiscardLog() : DebugLog(kDefaultChannelMask, false) {}
    void Write(const char*) override {}
};

int32_t Id(const char* text)
{
    return vyk::ScriptManager::Instance()->Names().Intern(text, uint32_t(std::strlen(text)));
}

} // namespace

bool SourcePackages::Add(const char* name, const std::string& text, const std::vector<const char*>& imports)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // The path is made up to give the parser a file id: the name "foo" registers as "/t/foo.vys",
    // while the text comes from the string.
    const int32_t file = scripts->RegisterFile(vyk::String::FromText((std::string("/t/") + name + ".vys").c_str()));
    vyk::RefCountPtr<vyk::Package> package(new vyk::Package(Id(name)));
    vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(Id(name)));
    for (const char* imported : imports) {
        package->AddImport(scripts->FindPackage(Id(imported)));
        source->AddReference(Id(imported));
    }
    vyk::TextIn reader(text.c_str(), file, 1);
    const bool parsed = reader.ParseScripts(source.Get());
    package->SetSource(source.Get());
    // Kept even when the parse failed, so a false answer does not take the package out of the set.
    m_packages.push_back(package);
    return parsed;
}

std::string SourcePackages::Compile()
{
    vyk::Compiler().Run();
    vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
    std::string out;
    // The texts are copied out before the flush below, which empties the queue.
    for (int32_t i = 0; i < log.Count(); ++i)
        out += std::string(log.Text(log.Message(i).textId).CText()) + "\n";
    DiscardLog discard;
    log.Flush(&discard);
    return out;
}

std::string ReadGameDataFile(const char* dataFolder, const std::string& relative)
{
    std::string bytes;
    if (FILE* file = std::fopen((std::string(dataFolder) + "/" + relative).c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

std::string ReadGameDataFiles(const char* dataFolder, std::initializer_list<const char*> relatives)
{
    // The newline after each file keeps its last word apart from the next file's first; an
    // unreadable file adds just the newline.
    std::string text;
    for (const char* relative : relatives)
        text += ReadGameDataFile(dataFolder, relative) + "\n";
    return text;
}
