/*
 * Checks an archive file from its directory to the audio read out of it. Helper functions build
 * archives byte by byte, the fixture writes them into a scratch folder and loads them, and the
 * tests look entries up by name and tag or open them as audio files. Loading reads only the
 * directory; OpenArchiveData then opens the data that audio files share, so it has to come after
 * Load and before such a file is opened. The archive, its data handle and the asynchronous reader
 * are program-wide state, which the fixture takes down after each test.
 */
#include "vykFile/fs/ArchiveFile.h"

#include "vykFile/async/AsyncRead.h"
#include "vykFile/async/AudioFile.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/tests/InstallFolderTest.h"
#include "tests/support/TestText.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vyk::String;
using vyk::Symbol;

constexpr size_t kSector = ArchiveFile::kSectorSize;

// Lowest byte first. The cast to unsigned keeps the shift well defined for negative values, so -1
// becomes four 0xFF bytes.
void Int(std::string& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char(uint32_t(value) >> (8 * i) & 0xFF);
}

// A text is its length followed by its characters, with no NUL.
void Text(std::string& out, const std::string& text)
{
    Int(out, int32_t(text.size()));
    out += text;
}

// One directory record as stored: the tag is an index into the tag list, the size is in bytes, and
// the start counts sectors of 2048 bytes, from the first data sector in version 0 and from the
// start of the file in version 1.
struct Entry {
    int32_t tag;
    std::string path;
    int32_t localeMask;
    int32_t startSector;
    int32_t size;
};

// The locale names, tags and entries of a directory, as an archive stores them.
std::string Tables(const std::vector<std::string>& locales, const std::vector<std::string>& tags,
                   const std::vector<Entry>& entries)
{
    std::string out;
    Int(out, int32_t(locales.size()));
    for (const std::string& locale : locales)
        Text(out, locale);
    Int(out, int32_t(tags.size()));
    for (const std::string& tag : tags)
        Text(out, tag);
    Int(out, int32_t(entries.size()));
    for (const Entry& entry : entries) {
        Int(out, entry.tag);
        Text(out, entry.path);
        Int(out, entry.localeMask);
        Int(out, entry.startSector);
        Int(out, entry.size);
    }
    return out;
}

// Version 0: the directory, then padding up to the next sector boundary (a whole sector when there).
std::string Version0(const std::string& tables)
{
    std::string out;
    Int(out, 0);
    out += tables;
    // A directory that ends exactly on a boundary still gets a full sector: 4096 % 2048 is 0, so
    // 2048 bytes are added and the data starts at sector 3.
    out.append(kSector - out.size() % kSector, '\0');
    return out;
}

// Version 1: the directory's byte count as declared, and the directory.
std::string Version1(const std::string& tables, int32_t declaredSize)
{
    std::string out;
    Int(out, 1);
    // Kept apart from the real size so that a test can declare a wrong one.
    Int(out, declaredSize);
    return out + tables;
}

std::string Version1(const std::string& tables)
{
    return Version1(tables, int32_t(tables.size()));
}

// Puts bytes at the start of a sector of the archive.
void PutAt(std::string& archive, size_t sector, const std::string& bytes)
{
    if (archive.size() < sector * kSector)
        archive.resize(sector * kSector, '\0');
    // Taking the larger size lets an earlier sector be filled after a later one without cutting
    // the archive short. The directory must end before the first sector used, or its bytes would
    // be overwritten.
    archive.resize(std::max(archive.size(), sector * kSector + bytes.size()), '\0');
    archive.replace(sector * kSector, bytes.size(), bytes);
}

class ArchiveFileTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        fileSystem = vyk::MakeHDFileSystem(String::FromText(scratch.Path().c_str()));
    }
    void TearDown() override
    {
        // These are not members, so a test that left them standing would hand them to the next
        // one. They go while the file system and its folder still exist. Many tests create no
        // reader, so the second call also runs with none.
        DestroyArchive();
        vyk::DeleteAsyncReader();
        fileSystem.Release();
        InstallFolderTest::TearDown();
    }

    // Writes the archive and replaces the program's current one. The pointer is only borrowed: it
    // must not be deleted here, and DestroyArchive ends its life.
    ArchiveFile* Load(const std::string& bytes, const char* locale = "english")
    {
        scratch.Write("data/sounds.arc", bytes);
        return LoadArchive(fileSystem.Get(), Symbol::FromText("sounds.arc"), Symbol::FromText(locale));
    }

    static bool Has(const ArchiveFile* archive, const char* name, const char* tag = ArchiveFile::kStreamTag)
    {
        int32_t start = 0;
        int32_t size = 0;
        return archive->Find(Symbol::FromText(name), ArchiveTag::FromText(tag), &start, &size);
    }

    // The -1 values show through when the entry is not found, because Find must leave its outputs
    // alone on a miss.
    static std::pair<int32_t, int32_t> Where(const ArchiveFile* archive, const char* name,
                                             const char* tag = ArchiveFile::kStreamTag)
    {
        int32_t start = -1;
        int32_t size = -1;
        archive->Find(Symbol::FromText(name), ArchiveTag::FromText(tag), &start, &size);
        return {start, size};
    }

    // Declared first, so it is destroyed last, after the file system and the log.
    SymbolScope symbols;
    vyk::RefCountPtr<vyk::FileSystem> fileSystem;
    LogCapture log;
};

TEST_F(ArchiveFileTest, Version0DataStartsAfterTheDirectorysPadding)
{
    // Four paths long enough for the directory to end exactly at byte 4096.
    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i) {
        // Each path has 997 characters, so an entry takes 20 + 997 = 1017 bytes. With 4 for the
        // version, 4 for the empty locale list, 16 for the tags and 4 for the entry count, the
        // directory is 28 + 4 * 1017 = 4096 bytes.
        const Entry entry{0, Cat(std::string(996, char('a' + i)), "x"), 0, i, 100 + i};
        entries.push_back(entry);
    }
    std::string tables = Tables({}, {"strstrem"}, entries);
    ASSERT_EQ(4 + tables.size(), 4096u);
    ArchiveFile* archive = Load(Version0(tables));
    ASSERT_TRUE(archive->IsOpen());
    EXPECT_EQ(archive->BaseSector(), 3);
    // The third entry was stored with sector 2; adding the base sector 3 gives 5.
    EXPECT_EQ(Where(archive, Cat(std::string(996, 'c'), "x").c_str()), std::make_pair(5, 102));

    archive = Load(Version0(Tables({}, {"strstrem"}, {{0, "short", 0, 2, 7}})));
    ASSERT_TRUE(archive->IsOpen());
    EXPECT_EQ(archive->BaseSector(), 1);
    EXPECT_EQ(Where(archive, "short"), std::make_pair(3, 7));
}

TEST_F(ArchiveFileTest, Version1KeepsTheEntriesOfItsLocale)
{
    std::vector<Entry> entries;
    // An entry with mask 0 belongs to every language; the others need a bit in common with the
    // chosen locale.
    for (int32_t mask : {0, 1, 2, 3, 4, 6})
        entries.push_back({0, "vo/" + std::to_string(mask), mask, 1, 10});
    std::string bytes = Version1(Tables({"english", "French", "german"}, {"StrStream"}, entries));
    struct Case {
        const char* locale;
        int32_t mask;
        const char* kept; // the masks of the entries kept
    };
    // Bits run from the end of the locale list: german, the last, is 1 and French before it is 2.
    // So french keeps 2, 3 and 6 beside 0, and an unknown language gets -1, which has all bits set
    // and keeps everything.
    const Case cases[] = {
        {"french", 2, "0 2 3 6"},
        {"FRENCH", 2, "0 2 3 6"},
        {"german", 1, "0 1 3"},
        {"klingon", -1, "0 1 2 3 4 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ArchiveFile* archive = Load(bytes, c.locale);
        ASSERT_TRUE(archive->IsOpen());
        EXPECT_EQ(archive->LocaleMask(), c.mask);
        std::string kept;
        for (int32_t mask : {0, 1, 2, 3, 4, 6}) {
            // Stored with a forward slash and in lower case, looked up with a backslash and in
            // upper case: both spellings must name the same entry.
            if (Has(archive, ("VO\\" + std::to_string(mask)).c_str()))
                kept += Cat(kept.empty() ? "" : " ", mask);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(ArchiveFileTest, TagsAreEightBytesAndStreamsAreRenamedInVersion1Only)
{
    EXPECT_EQ(memcmp(ArchiveTag::FromText("abc").bytes, "abc\0\0\0\0\0", 8), 0);
    EXPECT_EQ(memcmp(ArchiveTag::FromText("longertagname").bytes, "longerta", 8), 0);

    // The three paths are equal apart from case and slashes, so only the tag tells the entries
    // apart.
    std::string tables = Tables({}, {"longertagname", "strSTREAM", "abc"},
                                {{0, "Vo\\Town\\GUARD01", 0, 1, 5}, {1, "vo/town/guard01", 0, 2, 6},
                                 {2, "vo/town/guard01", 0, 3, 7}});
    ArchiveFile* archive = Load(Version1(tables));
    ASSERT_TRUE(archive->IsOpen());
    // "longer~~" differs from "longerta" in the seventh byte, so all eight bytes take part in the
    // comparison.
    EXPECT_EQ(Where(archive, "VO\\Town\\Guard01", "longer~~"), std::make_pair(-1, -1));
    EXPECT_EQ(Where(archive, "VO\\Town\\Guard01", "longertagname"), std::make_pair(1, 5));
    // The default tag finds the entry stored as "strSTREAM", which is longer than eight
    // characters: version 1 turns that name into the stream tag when loading.
    EXPECT_EQ(Where(archive, "vo/town/guard01"), std::make_pair(2, 6));
    EXPECT_EQ(Where(archive, "vo/town/guard01", "abc"), std::make_pair(3, 7));
    EXPECT_FALSE(Has(archive, "vo/town/guard02"));

    archive = Load(Version0(tables));
    ASSERT_TRUE(archive->IsOpen());
    EXPECT_FALSE(Has(archive, "vo/town/guard01"));
    // In version 0 the tag is merely cut to eight bytes, so it is found by its own name. The base
    // sector 1 is added to the stored 2.
    EXPECT_EQ(Where(archive, "vo/town/guard01", "strSTREAM"), std::make_pair(3, 6));
}

TEST_F(ArchiveFileTest, DamagedArchivesStayClosed)
{
    const std::string good = Tables({"english"}, {"strstrem"}, {{0, "a", 0, 1, 5}});
    // 1024 characters are one text too long, although the rest of the directory is sound.
    std::string longText = Tables({"english"}, {"strstrem"}, {{0, std::string(1024, 'a'), 0, 1, 5}});
    // There is a single tag, so index 0 is the only valid one.
    std::string badTag = Tables({"english"}, {"strstrem"}, {{1, "a", 0, 1, 5}});
    std::string negativeSector = Tables({"english"}, {"strstrem"}, {{0, "a", 0, -1, 5}});
    // Valid on its own, but past the last 32-bit sector once the base sector is added.
    std::string farSector = Tables({"english"}, {"strstrem"}, {{0, "a", 0, INT32_MAX, 5}});
    std::string negativeCount;
    Int(negativeCount, -1);
    std::string version2;
    Int(version2, 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The good tables are 56 bytes. Declaring 50 ends the directory inside the entry's start
    // sector, and the version 0 file of 4 + 56 - 3 = 57 bytes breaks off inside its size.
    const Case cases[] = {
        {"version 2", version2 + good, "ArchiveFile::Open: 'sounds.arc' is no archive of version 0 to 1"},
        {"empty file", "", "ArchiveFile::Open: 'sounds.arc' is no archive of version 0 to 1"},
        {"text of 1024 characters", Version1(longText), "the directory of 'sounds.arc' is damaged"},
        {"text of 1024 characters, version 0", Version0(longText), "the directory of 'sounds.arc' is damaged"},
        {"declared size too short", Version1(good, int32_t(good.size()) - 6), "the directory of 'sounds.arc' is damaged"},
        {"declared size beyond the file", Version1(good, 5000), "the directory of 'sounds.arc' is damaged"},
        {"negative declared size", Version1(good, -2), "the directory of 'sounds.arc' is damaged"},
        {"tag index out of range", Version1(badTag), "the directory of 'sounds.arc' is damaged"},
        {"negative start sector", Version1(negativeSector), "the directory of 'sounds.arc' is damaged"},
        {"start sector past the last one", Version0(farSector), "the directory of 'sounds.arc' is damaged"},
        {"negative count", Version1(negativeCount), "the directory of 'sounds.arc' is damaged"},
        {"version 0 cut short", std::string(Version0(good), 0, 4 + good.size() - 3),
         "the directory of 'sounds.arc' is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Old messages must go, or one from an earlier case could satisfy this one.
        log.lines.clear();
        ArchiveFile* archive = Load(c.bytes);
        EXPECT_FALSE(archive->IsOpen());
        // A damaged directory is dropped whole: entries read before the fault must not be found
        // either.
        EXPECT_FALSE(Has(archive, "a"));
        EXPECT_TRUE(log.Has({c.message})) << log.All();
    }

    log.lines.clear();
    // An empty name means that no archive is wanted, so nothing is logged, while a name without a
    // file is reported.
    EXPECT_FALSE(LoadArchive(fileSystem.Get(), Symbol(), Symbol::FromText("english"))->IsOpen());
    EXPECT_EQ(log.All(), "");
    EXPECT_FALSE(LoadArchive(fileSystem.Get(), Symbol::FromText("missing.arc"), Symbol())->IsOpen());
    EXPECT_TRUE(log.Has({"ArchiveFile::Open: cannot open the archive 'missing.arc'"}));
}

// Reads an audio file whole through the program's reader; "<nothing>" when no callback came.
std::string ReadAudio(vyk::AudioFile& file, int32_t offset, int32_t count)
{
    std::string data = "<nothing>";
    // The lambda captures nothing and gets the target string through the context pointer. It
    // copies the bytes at once, so the text does not depend on the reader's buffer afterwards.
    file.Read(offset, count, [](void* bytes, int32_t n, void* context, int32_t) {
        *static_cast<std::string*>(context) = std::string(static_cast<const char*>(bytes), size_t(n));
        return 0;
    }, &data);
    // The time limit turns a callback that never comes into a failed comparison instead of a
    // hanging test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (data == "<nothing>" && std::chrono::steady_clock::now() < deadline) {
        file.Service();
        std::this_thread::yield();
    }
    return data;
}

TEST_F(ArchiveFileTest, AudioFilesReadTheirEntryThroughTheSharedHandle)
{
    vyk::CreateAsyncReader(false);
    const std::string guard = Pattern(3000, 1);
    const std::string bell = Pattern(10, 2);
    std::string archive = Version1(Tables({"english"}, {"StrStream", "other"},
                                          {{0, "VO\\Town\\Guard01", 0, 1, 3000}, {0, "bell", 0, 3, 10},
                                           {1, "other", 0, 4, 10}}));
    // 3000 bytes from sector 1 reach into sector 2, which is why the next entry starts at sector
    // 3.
    PutAt(archive, 1, guard);
    PutAt(archive, 3, bell);
    PutAt(archive, 4, Pattern(10, 3));
    scratch.Write("data/other", "a loose file of that name");
    ASSERT_TRUE(Load(archive)->IsOpen());
    OpenArchiveData();
    ASSERT_GE(ArchiveData(), 0);

    std::unique_ptr<vyk::AudioFile> file(fileSystem->OpenAudioFile(String::FromText("vo/town/guard01")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 3000);
    EXPECT_EQ(ReadAudio(*file, 0, 3000), guard);
    // Ten bytes remain from 2990 on. The read must end with the entry and not run on into the
    // sector's padding.
    EXPECT_EQ(ReadAudio(*file, 2990, 100), guard.substr(2990));
    std::unique_ptr<vyk::AudioFile> last(fileSystem->OpenAudioFile(String::FromText("Bell")));
    ASSERT_TRUE(last);
    EXPECT_EQ(ReadAudio(*last, 4, 100), bell.substr(4));
    // Only entries of the streamed-audio tag are audio files, whatever loose files there are.
    EXPECT_EQ(fileSystem->OpenAudioFile(String::FromText("other")), nullptr);
    EXPECT_EQ(fileSystem->OpenAudioFile(String::FromText("missing")), nullptr);
}

TEST_F(ArchiveFileTest, AStreamEntryPastTheArchivesEndIsNotOpenedAndIsNamed)
{
    vyk::CreateAsyncReader(false);
    std::string archive = Version1(Tables({"english"}, {"StrStream"},
                                          {{0, "inside", 0, 1, 10}, {0, "across", 0, 1, 5000}, {0, "after", 0, 9, 10}}));
    // The file ends at byte 2048 + 10 = 2058, exactly where "inside" ends. "across" starts within
    // the file but runs past that end, and "after" starts beyond it, at 9 * 2048 = 18432.
    PutAt(archive, 1, Pattern(10, 1));
    // The directory itself is valid, so the archive opens; an entry's end is compared with the
    // file only when that entry is opened.
    ASSERT_TRUE(Load(archive)->IsOpen());
    OpenArchiveData();
    ASSERT_GE(ArchiveData(), 0);

    // OpenAudioFile hands over ownership, so the pointer is wrapped to free the file even when the
    // check fails.
    EXPECT_NE(std::unique_ptr<vyk::AudioFile>(fileSystem->OpenAudioFile(String::FromText("inside"))), nullptr);
    for (const char* name : {"across", "after"}) {
        EXPECT_EQ(std::unique_ptr<vyk::AudioFile>(fileSystem->OpenAudioFile(String::FromText(name))), nullptr)
            << name;
        EXPECT_TRUE(log.Has({"PosixHDAudioFile::Open: the entry '", name, "' runs past the end of the archive "
                             "'sounds.arc'"}))
            << log.All();
    }
}

TEST_F(ArchiveFileTest, TouchEntriesReadsTheStartOfEveryEntryThatIsThere)
{
    // Sector 2097153 begins at byte 2^32 + 2048: a 32-bit offset would wrap to the entry at sector 1.
    std::string archive = Version1(Tables({}, {"strstrem"},
                                          {{0, "first", 0, 1, 100}, {0, "tail", 0, 2, 3},
                                           {0, "gone", 0, 9, 50}, {0, "far", 0, 2097153, 10}}));
    PutAt(archive, 1, Pattern(100, 1));
    // The file now ends at 4096 + 3 = 4099, so "tail" is complete with 3 bytes and "gone" lies
    // beyond the end.
    PutAt(archive, 2, "end");
    ArchiveFile* loaded = Load(archive);
    ASSERT_TRUE(loaded->IsOpen());
    ASSERT_EQ(loaded->BaseSector(), 0);
    // Counts only the entries whose start could be read, here "first" and "tail". The others are
    // passed over without a log message, as the last check confirms.
    EXPECT_EQ(loaded->TouchEntries(fileSystem.Get()), 2);

    loaded->Close();
    EXPECT_EQ(loaded->TouchEntries(fileSystem.Get()), 0);
    EXPECT_EQ(log.All(), "");
}

TEST_F(ArchiveFileTest, WithoutAnArchiveAudioFilesAreLooseFiles)
{
    vyk::CreateAsyncReader(true);
    const std::string loose = Pattern(5000, 4);
    scratch.Write("data/music/theme.str", loose);
    // No archive has been loaded, so there is nothing to open and the handle stays -1.
    OpenArchiveData();
    EXPECT_EQ(ArchiveData(), -1);
    std::unique_ptr<vyk::AudioFile> file(fileSystem->OpenAudioFile(String::FromText("music/theme.str")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 5000);
    EXPECT_EQ(ReadAudio(*file, 1000, 3000), loose.substr(1000, 3000));
    EXPECT_EQ(fileSystem->OpenAudioFile(String::FromText("music/none.str")), nullptr);
}

TEST_F(ArchiveFileTest, AnArchiveWhoseDataCannotBeOpenedIsClosed)
{
    vyk::CreateAsyncReader(false);
    ArchiveFile* archive = Load(Version1(Tables({}, {"strstrem"}, {{0, "bell", 0, 1, 10}})));
    ASSERT_TRUE(Has(archive, "bell"));
    // The directory is already in memory, so the archive still answers lookups; only opening its
    // data can notice that the file is gone.
    ASSERT_EQ(unlink((scratch / "data/sounds.arc").c_str()), 0);
    scratch.Write("data/bell", "loose bell");

    OpenArchiveData();
    EXPECT_TRUE(log.Has({"Failed to open archive file: \"sounds.arc\".\n"}));
    EXPECT_EQ(ArchiveData(), -1);
    // Closing matters for the lookup below: an archive left open would keep answering for "bell",
    // whereas a closed one lets the loose file of that name be found.
    EXPECT_FALSE(archive->IsOpen());
    EXPECT_FALSE(Has(archive, "bell"));
    std::unique_ptr<vyk::AudioFile> file(fileSystem->OpenAudioFile(String::FromText("bell")));
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAudio(*file, 0, 10), "loose bell");
}

} // namespace
