#pragma once

#include "vykFile/StreamLoader.h"
#include "vykSys/Array.h"
#include "vykSys/RefCount.h"
#include "vykSys/String.h"

namespace vyk {

// A bigfile being recorded: its file name and the records cooked while nothing else was being cooked,
// the roots from which the recorded resources and everything they needed are reached.
class BigFileOut : public TaggedRefCount<AllocKind::Misc> {
public:
    explicit BigFileOut(const String& fileName) : m_fileName(fileName), m_roots(AllocKind::Misc) {}

    const String& FileName() const { return m_fileName; }
    // Each root once, in the order it became one; not owned.
    const Array<StreamLoader::ResourceRecord*>& Roots() const { return m_roots; }
    // Appends the record unless it is a root already.
    void AddRoot(StreamLoader::ResourceRecord* record);
    void RemoveRoot(StreamLoader::ResourceRecord* record);

private:
    String m_fileName;
    Array<StreamLoader::ResourceRecord*> m_roots;
};

} // namespace vyk
