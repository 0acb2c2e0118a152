#include "game/player/classdata/MalrekInitData.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A record {level, restore level} with its names after it, cut to the size.
std::vector<uint8_t> Record(const char* level, const char* restore)
{
    std::vector<uint8_t> bytes(sizeof(MalrekIntroRecord), 0);
    int32_t slots[2] = {0, 0};
    const char* names[2] = {level, restore};
    for (int32_t i = 0; i < 2; ++i) {
        if (!names[i])
            continue;
        slots[i] = int32_t(bytes.size());
        bytes.insert(bytes.end(), names[i], names[i] + std::strlen(names[i]) + 1);
    }
    std::memcpy(bytes.data(), slots, sizeof slots);
    return bytes;
}

// The names of a whole record; a short one reads 0 for what it lacks, with one message naming the class;
// no record reads 0 quietly.
TEST(MalrekInitDataTest, AShortRecordReadsZeroWithOneMessageNamingTheClass)
{
    const std::vector<uint8_t> whole = Record("testcrypt", "crypt2");
    struct Case {
        const void* record;
        int32_t size;
        const char* level;
        const char* restore;
        int32_t messages;
    };
    const Case cases[] = {
        {whole.data(), int32_t(whole.size()), "testcrypt", "crypt2", 0},
        {whole.data(), 4, nullptr, nullptr, 1},
        {whole.data(), 0, nullptr, nullptr, 1},
        {nullptr, 0, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const MalrekInitData data(c.record, c.size, vyk::String::FromText("malrek"));
        SCOPED_TRACE(c.size);
        EXPECT_STREQ(data.LevelName(), c.level);
        EXPECT_STREQ(data.RestoreLevelName(), c.restore);
        EXPECT_EQ(log.Count("MalrekInitData: class 'malrek' holds"), c.messages) << log.All();
    }
    // A name that lies past the record's end is none.
    std::vector<uint8_t> cut = Record("testcrypt", nullptr);
    cut.resize(cut.size() - 1);
    EXPECT_EQ(MalrekInitData(cut.data(), int32_t(cut.size()), vyk::String()).LevelName(), nullptr);
}

} // namespace
