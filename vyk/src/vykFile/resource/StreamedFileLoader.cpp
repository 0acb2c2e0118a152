/*
 * Brings whole files into memory and answers later requests for the same key with the same buffer.
 * GetFile reads from disk and Load from a bigfile chunk; both end in Keep, so a file streamed in
 * earlier is found by GetFile without a disk read. The map holds plain pointers that count as no
 * reference. Loader and buffer therefore point at each other, and whichever lets go first drops
 * the link through Forget or LetGo.
 */
#include "vykFile/resource/StreamedFileLoader.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <climits>
#include <cstring>
#include <memory>

namespace vyk {

namespace {

// Backslashes turned into '/', a drive letter and its colon dropped, lower case.
String NormalizedPath(const String& path)
{
    // "C:\Data\Maps\A.TXT" becomes "/data/maps/a.txt".
    String result = path;
    result.ReplaceChar('\\', '/');
    if (result.Length() >= 2 && result[1] == ':')
        result = String::Substring(result, 2, result.Length() - 2);
    result.ToLower();
    return result;
}

} // namespace

FileBuffer::~FileBuffer()
{
    // Null once LetGo has cut the link, so a buffer that outlives the loader does not reach back
    // to it.
    if (m_loader)
        m_loader->Forget(this);
    Free(m_data);
}

uint8_t* FileBuffer::AllocData(int32_t size)
{
    m_data = static_cast<uint8_t*>(Alloc(static_cast<size_t>(size), AllocKind::TqCommon));
    std::memset(m_data, 0, static_cast<size_t>(size));
    m_size = size;
    return m_data;
}

StreamedFileLoader* StreamedFileLoader::Create()
{
    return Service::Create(Args::GetString("basePath", Args::EmptyString));
}

StreamedFileLoader::StreamedFileLoader(const String& basePath) : ResourceLoader(kTypeId), m_basePath(basePath) {}

StreamedFileLoader::~StreamedFileLoader()
{
    // LetGo erases the entry, so the first one is fetched anew each round. Buffers still counted
    // elsewhere live on without a loader.
    while (!m_files.IsEmpty())
        LetGo(m_files.begin()->second);
}

void* StreamedFileLoader::operator new(size_t size)
{
    return Alloc(size, AllocKind::TqCommon);
}

void StreamedFileLoader::operator delete(void* block)
{
    Free(block);
}

FileBuffer* StreamedFileLoader::Load(ResourceInput& input, const Symbol& name)
{
    // The name is taken as the key unchanged, since GetFile records files under their key.
    String key = String::FromSymbol(name);
    if (FileBuffer* kept = FindKey(key))
        return kept;
    uint32_t size = input.BytesLeft();
    // BytesLeft is unsigned while a buffer's size is signed, hence the upper limit.
    if (size == 0 || size > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    std::unique_ptr<FileBuffer> buffer(new FileBuffer(key));
    // On a short read the unique pointer frees the buffer, which has not entered the map yet.
    if (input.Read(buffer->AllocData(static_cast<int32_t>(size)), size) != size)
        return nullptr;
    Keep(buffer.get());
    return buffer.release();
}

FileBuffer* StreamedFileLoader::GetFile(const String& path)
{
    String key = KeyOf(path);
    ResourceBuild build(Symbol::FromString(key), this);
    if (FileBuffer* kept = FindKey(key))
        return kept;
    // The file is opened by the caller's path; the lower-case key only names the buffer.
    FileBuffer* buffer = ReadFile(path, key);
    // The bytes are copied into the build only when it records: nothing else reads them back.
    if (buffer && build.GetRecord())
        build.GetOutput()->WriteBytes(buffer->Data(), buffer->Size());
    return buffer;
}

FileBuffer* StreamedFileLoader::ReadFile(const String& path, const String& key)
{
    FileSystem* fileSystem = FileSystem::Default();
    if (!fileSystem)
        return nullptr;
    std::unique_ptr<File> file(fileSystem->Open(path, File::kRead));
    if (!file)
        return nullptr;
    const int32_t size = file->ReadableSize();
    if (size <= 0)
        return nullptr;
    // A read that brings fewer bytes than the file's size is an unreadable file, not a shorter one.
    std::unique_ptr<FileBuffer> buffer(new FileBuffer(key));
    if (file->Read(size, buffer->AllocData(size)) != size)
        return nullptr;
    Keep(buffer.get());
    return buffer.release();
}

void StreamedFileLoader::ReleaseFile(const String& path)
{
    if (FileBuffer* kept = FindKey(KeyOf(path)))
        LetGo(kept);
}

void StreamedFileLoader::Report() const
{
    uint32_t total = 0;
    // The sum is printed in whole kilobytes, cut off: 1536 bytes show as 1.
    for (const auto& [key, buffer] : m_files)
        total += static_cast<uint32_t>(buffer->Size());
    DebugTrace("StreamedFileLoader memory usage stats\n\n");
    DebugTrace("\nStreamedFileLoader total memory usage = %u k\n", total / 1024);
}

String StreamedFileLoader::KeyOf(const String& path) const
{
    String key = NormalizedPath(path);
    String base = NormalizedPath(m_basePath);
    if (base.IsEmpty())
        return key;
    uint32_t found = key.FindText(base.CText(), base.Length(), 0);
    if (found != String::kNotFound)
        key = String::Substring(key, found + base.Length(), key.Length());
    return key;
}

FileBuffer* StreamedFileLoader::FindKey(const String& key) const
{
    auto entry = m_files.Find(key);
    return entry == m_files.end() ? nullptr : entry->second;
}

void StreamedFileLoader::Keep(FileBuffer* buffer)
{
    // An older buffer of the same name is let go first; simply overwriting its entry would leave
    // an uncounted one with nobody to free it.
    if (FileBuffer* previous = FindKey(buffer->Name()))
        LetGo(previous);
    m_files[buffer->Name()] = buffer;
    buffer->m_loader = this;
}

void StreamedFileLoader::LetGo(FileBuffer* buffer)
{
    Forget(buffer);
    // Cleared before the delete, so that the destructor does not search the map again.
    buffer->m_loader = nullptr;
    if (buffer->GetRefCount() == 0)
        delete buffer;
}

void StreamedFileLoader::Forget(FileBuffer* buffer)
{
    auto entry = m_files.Find(buffer->Name());
    if (entry != m_files.end() && entry->second == buffer)
        m_files.Erase(entry);
}

} // namespace vyk
