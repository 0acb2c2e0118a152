// Feeds arbitrary text as an entity template: it is parsed with includes found among a few templates in
// memory (one plain, one that includes it, one that includes itself, two that include each other), and
// the description is written back. Nothing may be read past the text or a spliced buffer, and include
// cycles must end.

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykScene/template/EtpFile.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

namespace EtpFileFuzz {

namespace {

// The templates an input may include, and the list file that names them.
MemoryFileSystem* UseTemplates()
{
    MemoryFileSystem* files = fuzz::UseMemoryFiles();
    vyk::StreamedFileLoader::Create();
    files->files["/data/assets/etypes/list.txt"] = "a/base.etp\na/mid.etp\nb/self.etp\nb/ping.etp\nb/pong.etp\n";
    files->files["/data/assets/etypes/a/base.etp"] =
        "model base\r\ncollision 1,2\nforcedummyanims x\nanim b.x\nflag neverlit\n";
    files->files["/data/assets/etypes/a/mid.etp"] = "anim m\ninclude base\nscale 2";
    files->files["/data/assets/etypes/b/self.etp"] = "anim s\ninclude self";
    files->files["/data/assets/etypes/b/ping.etp"] = "include pong\nanim ping";
    files->files["/data/assets/etypes/b/pong.etp"] = "include ping\nanim pong";
    return files;
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static MemoryFileSystem* files = UseTemplates();
    vyk::EtpFile::ForgetUnknownFlagWarning();
    vyk::EtpFile etp;
    vyk::EtpFile::Parse(reinterpret_cast<const char*>(data), int32_t(size), etp, "fuzz.etp");
    vyk::EtpFile::WriteLines(vyk::String::FromText("/out/fuzz.etp"), etp);
    files->files.erase("/out/fuzz.etp");
    return 0;
}

} // namespace EtpFileFuzz
