#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class ResourceInput;
class StreamedFileLoader;
class Symbol;

// The whole contents of one data file, kept by the streamed file loader under the file's key. Callers read
// the bytes in place; the buffer lives while the loader keeps it or while counted references to it remain,
// whichever lasts longer.
class FileBuffer : public TaggedRefCount<AllocKind::TqCommon> {
public:
    ~FileBuffer() override;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    int32_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }
    // The file's key.
    const String& Name() const { return m_name; }

private:
    friend class StreamedFileLoader;

    explicit FileBuffer(const String& name) : m_name(name) {}
    // A data block of size bytes (TqCommon), zero-filled.
    uint8_t* AllocData(int32_t size);

    int32_t m_size = 0;
    uint8_t* m_data = nullptr;
    String m_name;
    // The loader whose map holds this buffer, or null once the loader has let it go.
    StreamedFileLoader* m_loader = nullptr;
};

// Hands out whole data files as FileBuffers, reading each file once and keeping it by key. Files are keyed by
// path: '/' separators, no drive, nothing up to the end of the base path (the option "basePath"), lower case.
// The map is the sole keeper of a buffer that nobody counts; a buffer that is counted goes when its last
// reference goes, and then leaves the map. The loader keeps no reference itself, so letting a buffer go
// (ReleaseFile, or the loader's end) destroys it only when nobody else holds it.
// As the loader of "strmfile" chunks it records every file it reads while a bigfile is recorded, and takes
// the files of a bigfile that is streamed in, so that they are found without touching the disk.
class StreamedFileLoader : public ResourceLoader,
                           public Service<StreamedFileLoader, AllocKind::TqCommon, "StreamedFileLoader"> {
public:
    // The type id of the chunks that hold streamed files.
    static constexpr char kTypeId[] = "strmfile";

    // The program's loader, made with the option "basePath".
    static StreamedFileLoader* Create();

    explicit StreamedFileLoader(const String& basePath);
    ~StreamedFileLoader() override;
    StreamedFileLoader(const StreamedFileLoader&) = delete;
    StreamedFileLoader& operator=(const StreamedFileLoader&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The buffer of the name's key when the map holds it (the input is not read); otherwise a new buffer of the
    // rest of the input's current chunk. Null, with nothing kept, for an empty or cut-short chunk.
    FileBuffer* Load(ResourceInput& input, const Symbol& name) override;

    // The file's buffer, read on the first request. Null for a file that is missing, empty or unreadable.
    // While a bigfile is recorded, a file read becomes its resource under the key.
    FileBuffer* GetFile(const String& path);
    // Reads the file when it can.
    bool FileExists(const String& path) { return GetFile(path) != nullptr; }
    // Lets the path's buffer go: it leaves the map at once and is destroyed unless references to it remain.
    // Nothing for a key the map does not hold.
    void ReleaseFile(const String& path);
    // Memory figures through DebugTrace.
    void Report() const;

    String KeyOf(const String& path) const;
    // The kept buffer of a key, or null; nothing is read.
    FileBuffer* FindKey(const String& key) const;
    int32_t FileCount() const { return m_files.Count(); }

private:
    friend class FileBuffer;

    // A new buffer of the whole file under the path, or null.
    FileBuffer* ReadFile(const String& path, const String& key);
    // Keeps the buffer under its name.
    void Keep(FileBuffer* buffer);
    // Takes the buffer out of the map and destroys it when nobody counts it.
    void LetGo(FileBuffer* buffer);
    // Called by a dying buffer: removes its entry (and only its own).
    void Forget(FileBuffer* buffer);

    Map<String, FileBuffer*> m_files;
    String m_basePath;
};

} // namespace vyk
