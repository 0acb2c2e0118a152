// Feeds arbitrary bytes to the reader of archive directories, as a file of those bytes, and looks a
// few names up in what it read. The reader must stay inside the file and inside a version 1
// directory's declared size, and accept or refuse every input without a crash.

#include "fuzz/FuzzSupport.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ArchiveDirectoryFuzz {

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::BytesFile file(data, size);
    ArchiveFile archive;
    if (archive.ReadDirectory(file, "fuzz")) {
        int32_t start = 0;
        int32_t bytes = 0;
        for (const ArchiveEntry& entry : archive.Entries()) {
            if (!archive.Find(entry.name, entry.tag, &start, &bytes))
                abort();
        }
        archive.Find(vyk::Symbol::FromText("A\\b"), ArchiveTag::FromText(ArchiveFile::kStreamTag), &start, &bytes);
    }
    return 0;
}

} // namespace ArchiveDirectoryFuzz
