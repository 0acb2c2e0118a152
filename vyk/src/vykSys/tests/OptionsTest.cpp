/*
 * Runs the option reads and writes of Args against an in-memory store. SetUp installs a fresh
 * store for each test and keeps the one that SetStore answers, and TearDown puts that one back, so
 * the process-wide choice of store is left as it was found.
 */
#include "vykSys/Options.h"

#include <gtest/gtest.h>

namespace {

// Each test reads and writes a store of its own.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { previous = Args::SetStore(&store); }
    void TearDown() override { Args::SetStore(previous); }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = nullptr;
};

TEST_F(OptionsTest, MissingOptionsAnswerTheirDefaults)
{
    EXPECT_EQ(Args::GetInt("EnableDebugTiming", 1), 1);
    EXPECT_TRUE(Args::GetString("LogFile", Args::EmptyString).IsEmpty());
    EXPECT_EQ(Args::GetString("Locale", vyk::String::FromText("english")), "english");
    EXPECT_EQ(store.Count(), 0); // reading adds nothing
}

TEST_F(OptionsTest, SetOverwritesWhateverTheOptionHeld)
{
    Args::SetInt("usebigfile", 2);
    EXPECT_EQ(Args::GetInt("usebigfile", 0), 2);
    Args::SetString("usebigfile", vyk::String::FromText("data"));
    EXPECT_EQ(Args::GetString("usebigfile", Args::EmptyString), "data");
    // The integer replaces the text under the same name and reads back as the text "-4", so an
    // option holds one value whatever the type it was set with.
    Args::SetInt("usebigfile", -4);
    EXPECT_EQ(Args::GetString("usebigfile", Args::EmptyString), "-4");
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(Args::GetInt("UseBigFile", 9), 9); // names are exact
}

TEST_F(OptionsTest, TextReadsAsAnIntegerOnlyWhenItIsOne)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // The accepted 2147483647 is the largest int32_t; one more, or one less than the smallest,
    // gives the default 99, as does a trailing space.
    const Case cases[] = {
        {"1", 1},         {"-17", -17},     {"+5", 5},     {"2147483647", 2147483647},
        {"", 99},         {"12abc", 99},    {"abc", 99},   {"2147483648", 99},
        {"1 ", 99},       {"-2147483649", 99},
    };
    for (const Case& c : cases) {
        Args::SetString("Volume", vyk::String::FromText(c.text));
        EXPECT_EQ(Args::GetInt("Volume", 99), c.expected) << "'" << c.text << "'";
    }
}

TEST_F(OptionsTest, SetStoreAnswersThePreviousStore)
{
    vyk::MemoryOptionStore other;
    EXPECT_EQ(Args::SetStore(&other), &store);
    Args::SetInt("NoFPS", 1);
    // The store goes back before other leaves scope, so Args does not keep a pointer to a
    // destroyed store.
    EXPECT_EQ(Args::SetStore(&store), &other);
    EXPECT_EQ(Args::GetInt("NoFPS", 0), 0);
    EXPECT_EQ(other.Count(), 1);
}

} // namespace
