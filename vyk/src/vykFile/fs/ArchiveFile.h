#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {
class File;
class FileSystem;
} // namespace vyk

// The 8-byte kind of an archive entry, made from a text: its first 8 characters, padded with zero
// bytes. As a key it is two little-endian 32-bit words.
struct ArchiveTag {
    uint8_t bytes[8] = {};

    static ArchiveTag FromText(const char* text, uint32_t length);
    static ArchiveTag FromText(const char* text);
    uint32_t Word(int32_t i) const;

    friend bool operator==(const ArchiveTag& a, const ArchiveTag& b);
    friend bool operator<(const ArchiveTag& a, const ArchiveTag& b);
};

// An entry of an archive: its path (lower case, '/' separators), its kind and where its bytes are.
struct ArchiveEntry {
    vyk::Symbol name;
    ArchiveTag tag;
    int32_t startSector = 0; // from the archive's base sector
    int32_t size = 0;        // bytes
};

// One large data file holding many named entries in whole 2048-byte sectors, behind a directory at its
// start. Only the directory is kept in memory; all reads of entries share one handle of the data
// (OpenArchiveData). An archive whose directory is damaged, or whose data cannot be opened, stays
// closed: every lookup fails, and audio files fall back to loose files.
//
// The file (little-endian int32 fields): version (0 or 1); version 1 only: the byte count of the
// directory that follows; the locale names, the tags and the entries, each a count and then the items.
// A text is a length (at most kMaxTextLength) and its bytes; an entry is a tag index, a path, a locale
// mask, a start sector and a size. Version 0 pads the directory to the next sector boundary (a whole
// sector when it ends on one); the sector after it is the base sector of the entries.
class ArchiveFile {
public:
    static constexpr int32_t kSectorSize = 2048;
    static constexpr int32_t kMaxTextLength = 1023;
    static constexpr int32_t kNewestVersion = 1;
    // The tag of streamed audio, and the name version 1 archives use for it (any case).
    static constexpr const char* kStreamTag = "strstrem";
    static constexpr const char* kStreamTagName = "StrStream";
    // Bytes TouchEntries reads at the start of each entry.
    static constexpr int32_t kTouchSize = 20;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    ArchiveFile();
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Reads the directory of the archive at path through the file system, keeping the entries meant
    // for the locale. False, with a message for a damaged one, when the archive stays closed; an empty
    // path leaves it closed silently.
    bool Open(vyk::FileSystem* fileSystem, const vyk::Symbol& path, const vyk::Symbol& locale);
    // Reads the directory from an open file positioned at its start; name is for messages.
    bool ReadDirectory(vyk::File& file, const char* name);
    // The first sector (counted from the start of the archive) and size of the entry of that name and
    // tag; the name may use '\' and any case. False when the archive is closed or has no such entry.
    bool Find(const vyk::Symbol& name, const ArchiveTag& tag, int32_t* startSector, int32_t* size) const;

    // Opens the archive again through the file system and reads the first bytes of every entry (at
    // most kTouchSize, within the entry), so that the system has them at hand before the entries are
    // streamed. Answers how many entries could be read so: an entry that lies past the end of the file,
    // or further than 32-bit offsets reach, is not. 0 when the archive is closed or cannot be opened.
    int32_t TouchEntries(vyk::FileSystem* fileSystem) const;

    bool IsOpen() const { return m_open; }
    // Closes the archive for good: lookups fail from then on.
    void Close() { m_open = false; }
    const vyk::Symbol& Name() const { return m_name; }
    const vyk::Symbol& Locale() const { return m_locale; }
    // The locale's bit among the archive's locales (version 1); -1 when it is not one of them.
    int32_t LocaleMask() const { return m_localeMask; }
    int32_t BaseSector() const { return m_baseSector; }
    const vyk::Array<ArchiveEntry>& Entries() const { return m_entries; }
    const vyk::Array<vyk::Symbol>& LocaleNames() const { return m_localeNames; }
    // The file system the archive was opened through.
    vyk::FileSystem* GetFileSystem() const { return m_fileSystem.Get(); }

private:
    class DirectoryReader;

    bool ReadTables(DirectoryReader& reader, int32_t version);
    void ComputeLocaleMask();
    bool KeepsEntry(int32_t entryMask) const { return (entryMask == 0 && m_localeMask != 0) || (entryMask & m_localeMask) != 0; }

    vyk::Symbol m_locale;
    int32_t m_localeMask = -1;
    vyk::Symbol m_name;
    int32_t m_baseSector = 0;
    bool m_open = false;
    vyk::Array<ArchiveEntry> m_entries;
    vyk::Array<vyk::Symbol> m_localeNames;
    vyk::Array<ArchiveTag> m_tags;
    vyk::RefCountPtr<vyk::FileSystem> m_fileSystem;
};

// The program's archive: made by LoadArchive (open or not), gone after DestroyArchive; null otherwise.
ArchiveFile* TheArchive();
// Makes the program's archive from the file at path for the locale, replacing one made before.
ArchiveFile* LoadArchive(vyk::FileSystem* fileSystem, const vyk::Symbol& path, const vyk::Symbol& locale);
// Opens the shared handle of the open archive's data. When it cannot be opened the archive is closed,
// with a message.
void OpenArchiveData();
void CloseArchiveData();
void DestroyArchive();
// The shared handle of the archive's data for the asynchronous reader; -1 while it is closed.
int ArchiveData();
