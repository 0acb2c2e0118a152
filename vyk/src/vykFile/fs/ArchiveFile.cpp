/*
 * Finds named entries inside one large data file and manages the single archive the program uses.
 * Opening reads the directory through a bounds-checked reader, normalizes the paths, drops entries
 * of other locales in version 1 and sorts the rest, so that Find can search by halves. LoadArchive
 * must come before OpenArchiveData, which opens the handle that ArchiveData gives out. A failure
 * at either step leaves an archive object that exists but is closed, so callers test IsOpen or the
 * result of Find rather than the pointer alone.
 */
#include "vykFile/fs/ArchiveFile.h"

#include "vykFile/async/AsyncRead.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cstring>
#include <memory>

using vyk::Array;
using vyk::String;
using vyk::Symbol;

namespace {

ArchiveFile* g_archive = nullptr;
// Any negative value means that no handle is open.
int g_archiveData = -1;

// Locale masks are 32-bit: an archive cannot tell more locales apart.
constexpr int32_t kMaxLocales = 32;

bool SameKey(const ArchiveEntry& a, const ArchiveEntry& b)
{
    return a.name == b.name && a.tag == b.tag;
}

// Both the sort in ReadDirectory and the search in Find use this order; if they differed, the
// binary search would miss entries that are present.
bool EntryLess(const ArchiveEntry& a, const ArchiveEntry& b)
{
    if (a.name != b.name)
        return a.name < b.name;
    return a.tag < b.tag;
}

} // namespace

// The tag starts zeroed, so a short text is padded by what is not copied, and a text of 8 or more
// characters leaves no terminating zero.
ArchiveTag ArchiveTag::FromText(const char* text, uint32_t length)
{
    ArchiveTag tag;
    memcpy(tag.bytes, text, std::min<size_t>(length, sizeof tag.bytes));
    return tag;
}

ArchiveTag ArchiveTag::FromText(const char* text)
{
    return FromText(text, static_cast<uint32_t>(strlen(text)));
}

// Valid for i of 0 or 1. The bytes are put together by shifts, so the result is the same on any
// host: "abcd" gives 0x64636261.
uint32_t ArchiveTag::Word(int32_t i) const
{
    const uint8_t* b = bytes + i * 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool operator==(const ArchiveTag& a, const ArchiveTag& b)
{
    return memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// This is not alphabetical order, because the last byte of a word weighs most: "ba" (0x6162) sorts
// before "ab" (0x6261).
bool operator<(const ArchiveTag& a, const ArchiveTag& b)
{
    return a.Word(0) != b.Word(0) ? a.Word(0) < b.Word(0) : a.Word(1) < b.Word(1);
}

// Reads the fields of a directory from the file (version 0) or from the directory block (version 1),
// never past the end of either. Every failed read leaves the reader failed.
class ArchiveFile::DirectoryReader {
public:
    explicit DirectoryReader(vyk::File& file) : m_file(&file) {}
    DirectoryReader(const uint8_t* bytes, int32_t size) : m_bytes(bytes), m_size(size), m_inMemory(true) {}

    bool ReadInt32(int32_t& value)
    {
        uint8_t b[4];
        if (!ReadBytes(b, 4))
            return false;
        value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    // A text of at most kMaxTextLength characters.
    bool ReadText(String& text)
    {
        int32_t length = 0;
        if (!ReadInt32(length))
            return false;
        // This check keeps the read within the stack buffer below. The buffer needs no room for a
        // terminator, since the length is passed on with it.
        if (length < 0 || length > kMaxTextLength)
            return Fail();
        char buffer[kMaxTextLength];
        if (!ReadBytes(buffer, length))
            return false;
        text = String::FromTextLen(buffer, uint32_t(length));
        return true;
    }
    // A count of items that take at least itemSize bytes each.
    bool ReadCount(int32_t& count, int32_t itemSize)
    {
        if (!ReadInt32(count))
            return false;
        // The product is taken in 64 bits so that a huge count cannot wrap. With 100 bytes left
        // and items of 20, a count of 5 passes and 6 fails. When reading from a file only the sign
        // is checked here, and a count that is too large ends at the first failed read.
        if (count < 0 || (m_inMemory && int64_t(count) * itemSize > m_size - m_position))
            return Fail();
        return true;
    }
    bool Failed() const { return m_failed; }

private:
    bool ReadBytes(void* to, int32_t count)
    {
        // Once a read has failed, all later ones fail too, so no field is taken from a wrong
        // position.
        if (m_failed)
            return false;
        if (!m_inMemory)
            return m_file->Read(count, to) == count || Fail();
        // Compared by subtraction because the position never exceeds the size, whereas position
        // plus count could overflow.
        if (count > m_size - m_position)
            return Fail();
        memcpy(to, m_bytes + m_position, size_t(count));
        m_position += count;
        return true;
    }
    bool Fail()
    {
        m_failed = true;
        return false;
    }

    vyk::File* m_file = nullptr;
    const uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
    bool m_inMemory = false;
    bool m_failed = false;
};

void* ArchiveFile::operator new(size_t size)
{
    return vyk::Alloc(size, vyk::AllocKind::VykFile);
}

void ArchiveFile::operator delete(void* block)
{
    vyk::Free(block);
}

ArchiveFile::ArchiveFile()
    : m_entries(vyk::AllocKind::VykFile), m_localeNames(vyk::AllocKind::VykFile), m_tags(vyk::AllocKind::VykFile)
{
}

ArchiveFile::~ArchiveFile() = default;

// The name, locale and file system are stored before anything can fail, so Name still answers for
// an archive that stayed closed.
bool ArchiveFile::Open(vyk::FileSystem* fileSystem, const Symbol& path, const Symbol& locale)
{
    m_locale = locale.Lowered();
    m_name = path;
    m_fileSystem = fileSystem;
    m_open = false;
    if (path.IsEmpty() || !fileSystem)
        return false;
    std::unique_ptr<vyk::File> file(fileSystem->Open(String::FromSymbol(path), vyk::File::kRead));
    if (!file) {
        DebugPrint("ArchiveFile::Open: cannot open the archive '%s'\n", path.CText());
        return false;
    }
    return ReadDirectory(*file, path.CText());
}

// Earlier contents are dropped first and the archive counts as closed until the very end, so each
// early return leaves it closed.
bool ArchiveFile::ReadDirectory(vyk::File& file, const char* name)
{
    m_entries.Clear();
    m_localeNames.Clear();
    m_tags.Clear();
    m_localeMask = -1;
    m_open = false;

    int32_t version = -1;
    DirectoryReader header(file);
    if (!header.ReadInt32(version) || version < 0 || version > kNewestVersion) {
        DebugPrint("ArchiveFile::Open: '%s' is no archive of version 0 to %d. Archive file is newer than the loading "
                   "code.  Rebuild with the latest version of Archive\n",
                   name, kNewestVersion);
        return false;
    }
    int64_t position = 0;
    bool read = false;
    if (version == 0) {
        // A reader over a file keeps no position of its own, so this one carries on right after
        // the version number.
        DirectoryReader reader(file);
        read = ReadTables(reader, version);
        // A directory ending at byte 5000 moves on by 1144 to 6144, which is sector 3; one ending
        // at 4096 moves on a whole sector to 6144 as well. A negative position is treated as
        // damage further down.
        position = file.Tell();
        // The data starts on the next sector boundary, a whole sector on when the directory ends on one.
        if (position >= 0)
            position += kSectorSize - position % kSectorSize;
    } else {
        int32_t size = -1;
        const int64_t fileSize = file.Size();
        // The 8 bytes are the version and the size field. Checking against the file's size keeps a
        // damaged field from causing a huge allocation.
        if (header.ReadInt32(size) && size >= 0 && size <= fileSize - 8) {
            Array<uint8_t> block(size, 0, vyk::AllocKind::VykFile);
            if (size == 0 || file.Read(size, block.begin()) == size) {
                DirectoryReader reader(block.begin(), size);
                read = ReadTables(reader, version);
            }
        }
        // The data follows the block directly: a directory of 6136 bytes ends at 6144, which makes
        // the base sector 3.
        position = 8 + int64_t(size);
    }
    // An entry placed past the last sector a 32-bit number can name is damage as well.
    for (int32_t i = 0; read && position >= 0 && i < m_entries.Count(); ++i)
        read = position / kSectorSize + m_entries[i].startSector <= INT32_MAX;
    if (!read || position < 0) {
        m_entries.Clear();
        DebugPrint("ArchiveFile::Open: the directory of '%s' is damaged. Archive file will not be available.\n", name);
        return false;
    }
    std::sort(m_entries.begin(), m_entries.end(), EntryLess);
    m_baseSector = int32_t(position / kSectorSize);
    m_open = true;
    return true;
}

// The order of the tables matters: the locale names give the mask that filters entries, and the
// tags must be there before an entry can refer to one by index.
bool ArchiveFile::ReadTables(DirectoryReader& reader, int32_t version)
{
    int32_t count = 0;
    // Every item takes its 4-byte length or its five 4-byte fields at least.
    if (!reader.ReadCount(count, 4) || count > kMaxLocales)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        String text;
        if (!reader.ReadText(text))
            return false;
        m_localeNames.Add(Symbol::FromString(text));
    }
    if (version == 1)
        ComputeLocaleMask();

    if (!reader.ReadCount(count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        String text;
        if (!reader.ReadText(text))
            return false;
        // The long name has 9 characters and would be cut to "StrStrea", which no lookup for
        // kStreamTag would match.
        if (version == 1 && text.CompareNoCase(String::FromText(kStreamTagName)) == 0)
            text = String::FromText(kStreamTag);
        m_tags.Add(ArchiveTag::FromText(text.CText(), text.Length()));
    }

    if (!reader.ReadCount(count, 20))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t tagIndex = 0;
        String path;
        int32_t localeMask = 0;
        ArchiveEntry entry;
        if (!reader.ReadInt32(tagIndex) || !reader.ReadText(path) || !reader.ReadInt32(localeMask)
            || !reader.ReadInt32(entry.startSector) || !reader.ReadInt32(entry.size))
            return false;
        // The index must be checked before m_tags is read with it below; a negative sector or size
        // counts as damage to the whole directory.
        if (tagIndex < 0 || tagIndex >= m_tags.Count() || entry.startSector < 0 || entry.size < 0)
            return false;
        // Skipped only after all five fields are read, so that the reader stands at the next
        // entry.
        if (version == 1 && !KeepsEntry(localeMask))
            continue;
        // Find puts its name through the same two steps; a change to one must be made to the
        // other.
        path.ReplaceChar('\\', '/');
        path.ToLower();
        entry.name = Symbol::FromString(path);
        entry.tag = m_tags[tagIndex];
        m_entries.Add(std::move(entry));
    }
    return !reader.Failed();
}

// The first name owns the highest bit: with three locales the masks are 4, 2 and 1. A locale that
// is not listed leaves -1, which has every bit set, so KeepsEntry then keeps all entries.
void ArchiveFile::ComputeLocaleMask()
{
    const int32_t count = m_localeNames.Count();
    String locale = String::FromSymbol(m_locale);
    m_localeMask = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (locale.CompareNoCase(String::FromSymbol(m_localeNames[i])) == 0) {
            m_localeMask = int32_t(1u << (count - 1 - i));
            return;
        }
    }
}

// The two results are written only on success. Their sector is absolute: with base sector 3, an
// entry at 5 gives 8, which is byte 16384. The sum cannot overflow, since ReadDirectory refuses
// entries for which it would.
bool ArchiveFile::Find(const Symbol& name, const ArchiveTag& tag, int32_t* startSector, int32_t* size) const
{
    if (!m_open)
        return false;
    String text = String::FromSymbol(name);
    text.ReplaceChar('\\', '/');
    text.ToLower();
    ArchiveEntry key;
    key.name = Symbol::FromString(text);
    key.tag = tag;
    const ArchiveEntry* found = std::lower_bound(m_entries.begin(), m_entries.end(), key, EntryLess);
    if (found == m_entries.end() || !SameKey(*found, key))
        return false;
    *startSector = m_baseSector + found->startSector;
    *size = found->size;
    return true;
}

// Reads through a file of its own, so the shared data handle need not be open and is not
// disturbed.
int32_t ArchiveFile::TouchEntries(vyk::FileSystem* fileSystem) const
{
    if (!m_open || !fileSystem)
        return 0;
    std::unique_ptr<vyk::File> file(fileSystem->Open(String::FromSymbol(m_name), vyk::File::kRead));
    if (!file)
        return 0;
    int32_t touched = 0;
    uint8_t scratch[kTouchSize];
    for (const ArchiveEntry& entry : m_entries) {
        // Worked out in 64 bits because sector numbers that fit 32 bits can give byte offsets that
        // do not; Seek takes only 32.
        const int64_t start = (int64_t(m_baseSector) + entry.startSector) * kSectorSize;
        if (start > INT32_MAX)
            continue;
        const int32_t count = std::min(entry.size, kTouchSize);
        if (file->Seek(vyk::File::kFromStart, int32_t(start)) == 0 && file->Read(count, scratch) == count)
            ++touched;
    }
    return touched;
}

ArchiveFile* TheArchive()
{
    return g_archive;
}

// The result is never null, even when opening fails, so the caller has to ask IsOpen.
ArchiveFile* LoadArchive(vyk::FileSystem* fileSystem, const Symbol& path, const Symbol& locale)
{
    DestroyArchive();
    g_archive = new ArchiveFile;
    g_archive->Open(fileSystem, path, locale);
    return g_archive;
}

// A handle from an earlier call is closed first, so calling this again does not leak one. The
// asynchronous reader takes a host path, and if the file system has none the handle stays at -1
// and the archive is closed.
void OpenArchiveData()
{
    CloseArchiveData();
    if (!g_archive || !g_archive->IsOpen()) {
        DebugTrace("WinHDAudioFileImpl: Achive not open.  Proceeding without archive.\n");
        return;
    }
    String hostPath;
    if (g_archive->GetFileSystem()->HostPath(String::FromSymbol(g_archive->Name()), &hostPath))
        g_archiveData = vyk::AsyncRead::Open(hostPath.CText());
    if (g_archiveData < 0) {
        DebugPrint("Failed to open archive file: \"%s\".\n", g_archive->Name().CText());
        // Entries found from now on could not be read: the archive is of no use any more.
        g_archive->Close();
    }
}

// May be called with nothing open; resetting the handle keeps a second call from closing it twice.
void CloseArchiveData()
{
    if (g_archiveData >= 0)
        vyk::AsyncRead::Close(g_archiveData);
    g_archiveData = -1;
}

// The data handle goes together with the archive, so that ArchiveData never answers for one that
// has been deleted.
void DestroyArchive()
{
    CloseArchiveData();
    delete g_archive;
    g_archive = nullptr;
}

int ArchiveData()
{
    return g_archiveData;
}
