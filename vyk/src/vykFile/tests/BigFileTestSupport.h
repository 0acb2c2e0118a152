/*
 * Takes a recorded bigfile apart from its raw bytes and gives tests a fixture that records one.
 * ParseBigFile reads the header and the file's symbol list first, because every resource after it
 * names its type's instance, variant and symbols by index into that list. Layout breaches are
 * reported as test expectations and parsing goes on, except that a file below 32 bytes returns
 * empty and an index out of range throws from at(). Record writes a file through the stream
 * manager, and File fetches the bytes to parse.
 */
#pragma once

#include "vykFile/resource/ResourceManager.h"
#include "vykSys/text/Symbol.h"

#include "vykFile/tests/ToyLoaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A bigfile taken apart byte by byte, by the layout of the format rather than by the engine's reader.
struct ParsedBigFile {
    struct Resource {
        std::string type;
        std::string name;
        std::string variant;
        // The cook's symbols, through the map.
        std::vector<std::string> symbols;
        std::string data;
        // Counted from the start of the whole file, not of the resource.
        size_t dataOffset = 0;
    };

    // Empty when the layout was broken; then the test has failed already.
    std::vector<std::string> names;
    std::vector<Resource> resources;
};

inline uint32_t LE32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // Runs from the top byte down, so the byte at the lowest offset ends up lowest: 10 02 00 00
    // gives 0x210.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes.at(at + size_t(i)));
    return value;
}

inline uint16_t LE16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes.at(at)) | uint8_t(bytes.at(at + 1)) << 8);
}

// Checks that bytes [from, to) are all 0xFF padding.
inline void ExpectPadding(const std::string& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        EXPECT_EQ(uint8_t(bytes.at(i)), 0xFF) << "padding at " << i;
}

inline ParsedBigFile ParseBigFile(const std::string& bytes)
{
    ParsedBigFile file;
    EXPECT_GE(bytes.size(), 32u);
    if (bytes.size() < 32)
        return file;
    // The length is passed because the id includes its zero byte, at which a plain C string would
    // stop.
    EXPECT_EQ(bytes.substr(0, 8), std::string("vykfile\0", 8));
    EXPECT_EQ(LE32(bytes, 8), bytes.size());
    EXPECT_EQ(LE32(bytes, 12), 1u);

    EXPECT_EQ(bytes.substr(16, 8), std::string("symlist\0", 8));
    // A chunk's size counts from its own first byte, header included: size 48 in a list at 16 ends
    // it at 64.
    const size_t listEnd = 16 + LE32(bytes, 24);
    const uint16_t count = LE16(bytes, 32);
    EXPECT_EQ(LE16(bytes, 34), 0);
    size_t at = 36;
    for (uint16_t i = 0; i < count; ++i) {
        size_t end = bytes.find('\0', at);
        file.names.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    ExpectPadding(bytes, at, listEnd);

    for (at = listEnd; at < bytes.size();) {
        ParsedBigFile::Resource resource;
        resource.type = bytes.substr(at, 8).c_str();
        // The size covers the header, map, data and closing padding, so this is also where the
        // next resource begins.
        const size_t end = at + LE32(bytes, at + 8);
        EXPECT_EQ(LE32(bytes, at + 12), 0u);
        resource.name = file.names.at(LE16(bytes, at + 16));
        resource.variant = file.names.at(LE16(bytes, at + 18));
        size_t map = at + 20;
        EXPECT_EQ(bytes.substr(map, 8), std::string("symlist\0", 8));
        const size_t mapEnd = map + LE32(bytes, map + 8);
        const uint16_t symbols = LE16(bytes, map + 16);
        // Position i in the map is the resource's own symbol number, the entry its index in the
        // file's list: entries 4, 1 make symbol 0 names[4].
        for (uint16_t i = 0; i < symbols; ++i)
            resource.symbols.push_back(file.names.at(LE16(bytes, map + 20 + 2 * i)));
        ExpectPadding(bytes, map + 20 + 2 * size_t(symbols), mapEnd);
        const uint32_t size = LE32(bytes, mapEnd);
        // The data starts at the next multiple of 16 after the four-byte size: mapEnd 100 gives
        // 119 / 16 * 16 = 112.
        resource.dataOffset = (mapEnd + 4 + 15) / 16 * 16;
        ExpectPadding(bytes, mapEnd + 4, resource.dataOffset);
        resource.data = bytes.substr(resource.dataOffset, size);
        ExpectPadding(bytes, resource.dataOffset + size, end);
        EXPECT_EQ(end % 4, 0u);
        file.resources.push_back(resource);
        at = end;
    }
    return file;
}

// The loader fixture with a resource manager whose locales are "default" and "french".
class BigFileTest : public LoaderTest {
protected:
    BigFileTest()
    {
        services.push_back(EngineService::Resources);
        settings.dataPath = "/data";
    }
    void SetUp() override
    {
        // The base goes first, since the locale needs a running resource manager.
        LoaderTest::SetUp();
        vyk::ResourceManager::Instance()->AddLocale(Sym("french"));
    }

    // Records the notes demanded into the file; answers EndBigFile's result.
    bool Record(const char* fileName, std::initializer_list<const char*> notes, NoteLoader& loader)
    {
        Manager().BeginBigFile(vyk::String::FromText(fileName));
        for (const char* note : notes)
            EXPECT_NE(Manager().DemandLoad(Sym(note), &loader), nullptr) << note;
        return Manager().EndBigFile();
    }

    // A path that was never written gives an empty string, and the lookup adds an empty entry for
    // it.
    std::string File(const std::string& path) { return files.backEnd->files[path]; }
};
