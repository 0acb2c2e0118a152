#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstdint>

class FileReader;

namespace vyk {

// What the generated text scanners of the engine's compilers share: how they read a file, which include
// names they follow and the memory of their buffers.
struct ScannerInput {
    // Fills the buffer with up to size bytes of the reader, as many as it has: the reader drops carriage
    // returns, so a single read may come back short. The count read; 0 at the end.
    static int32_t Fill(FileReader& reader, char* buffer, size_t size);
    // Whether an include name only reaches down from the folder it is looked for in: no absolute path,
    // drive, backslash or parent folder.
    static bool IsContainedName(const char* name);

    // Blocks of the scanner's memory, in the kind given, each keeping its size in front of it so that
    // growing it can copy what it holds.
    static void* Allocate(size_t size, AllocKind kind);
    static void* Reallocate(void* block, size_t size, AllocKind kind);
    static void Release(void* block);
};

} // namespace vyk
