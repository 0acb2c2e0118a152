#pragma once

#include "vykFile/resource/StreamLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

namespace vyk {

class FileChunkOutput;
class SymbolTable;

// A bigfile being recorded: its file name and the records cooked while nothing else was being cooked,
// the roots from which the recorded resources and everything they needed are reached.
//
// The file is one "vykfile" chunk of version 1: the "symlist" of every name in the file, the locales
// first, then one resource chunk per variant that holds cooked bytes, each resource after the resources
// it needed and each once. A resource chunk (id: the loader's type id) holds the int16 positions of the
// resource's name and variant name, a "symlist" chunk mapping the cook's own symbol positions to the
// file's, the int32 data size and, from the next multiple of 16 in the file, the cooked bytes.
class BigFileOut : public TaggedRefCount<AllocKind::Misc> {
public:
    // Resource data starts on a multiple of this from the start of the file.
    static constexpr int32_t kDataAlignment = 16;

    explicit BigFileOut(const String& fileName) : m_fileName(fileName), m_roots(AllocKind::Misc) {}

    const String& FileName() const { return m_fileName; }
    // Each root once, in the order it became one; not owned.
    const Array<StreamLoader::ResourceRecord*>& Roots() const { return m_roots; }
    // Appends the record unless it is a root already.
    void AddRoot(StreamLoader::ResourceRecord* record);
    void RemoveRoot(StreamLoader::ResourceRecord* record);

    // The records to write, in file order: a depth-first post-order from the roots, each record once.
    // A record without cooked bytes is left out, and so is what is reachable only through it.
    Array<StreamLoader::ResourceRecord*> WriteOrder() const;
    // Writes the file. The bytes go to a temporary file beside it ("<name>.tmp"), which takes the file's
    // name only when every byte was written, so that a failed recording leaves the file written before
    // in place. False, with a message, when the file is read-only and cannot be checked out, or when the
    // temporary file cannot be opened, written or renamed.
    bool Write() const;

private:
    static bool WriteResource(FileChunkOutput& output, const SymbolTable& names,
                              const StreamLoader::ResourceRecord& record,
                              const StreamLoader::RecordVariant& variant);

    String m_fileName;
    Array<StreamLoader::ResourceRecord*> m_roots;
};

} // namespace vyk
