/*
 * Checks the descriptors that handle bool, int, unsigned, float and String values through untyped
 * pointers: making and destroying them, converting between them, and writing and reading them as
 * text or raw bytes. Converted, Text and Read wrap those calls in typed ones. Converted and Read
 * also take the value the target holds beforehand, which lets a test tell a written result from a
 * target left alone.
 */
#include "vykSys/text/MultiType.h"

#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using vyk::MultiType;
using vyk::String;

const MultiType& kBool = vyk::MultiTypeBool::Instance();
const MultiType& kInt = vyk::MultiTypeInt::Instance();
const MultiType& kUInt = vyk::MultiTypeUInt::Instance();
const MultiType& kFloat = vyk::MultiTypeFloat::Instance();
const MultiType& kString = vyk::MultiTypeString::Instance();

// Comparing bits tells -0.0 from 0.0, which == does not.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// From must be the type that the from descriptor stands for, and To that of the to descriptor,
// since the pointers carry no type. A conversion that fails shows only by start coming back.
template <typename To, typename From>
To Converted(const MultiType& to, const MultiType& from, From value, To start = To())
{
    To result = start;
    to.Convert(&result, from, &value);
    return result;
}

template <typename T>
std::string Text(const MultiType& type, T value, bool raw = false)
{
    String text;
    EXPECT_TRUE(type.ToText(&value, text, raw));
    return Std(text);
}

// The text is passed with its length, so raw forms may hold zero bytes. FromText is expected to
// return true even where the text holds no number.
template <typename T>
T Read(const MultiType& type, const std::string& text, T start, bool raw = false)
{
    T value = start;
    EXPECT_TRUE(type.FromText(&value, String::FromTextLen(text.data(), static_cast<uint32_t>(text.size())), raw));
    return value;
}

TEST(MultiTypeTest, DescriptorsKnowTheirTypeAndSize)
{
    EXPECT_EQ(kBool.GetSize(), 1u);
    EXPECT_EQ(kInt.GetSize(), 4u);
    EXPECT_EQ(kUInt.GetSize(), 4u);
    EXPECT_EQ(kFloat.GetSize(), 4u);
    EXPECT_EQ(kString.GetSize(), sizeof(String));
    EXPECT_EQ(kUInt.GetTypeInfo(), typeid(unsigned int));
    EXPECT_EQ(kString.GetTypeInfo(), typeid(String));
}

TEST(MultiTypeTest, StringValuesInRawStorageHoldAReference)
{
    alignas(String) unsigned char storage[sizeof(String)];
    alignas(String) unsigned char copy[sizeof(String)];
    kString.Construct(storage);
    EXPECT_TRUE(reinterpret_cast<String*>(storage)->IsEmpty());
    kString.Destroy(storage);

    String name = String::FromText("name");
    kString.CopyConstruct(copy, &name);
    // The copy shares the buffer of name and counts as a second holder until Destroy releases it.
    EXPECT_EQ(name.ShareCount(), 2);
    EXPECT_EQ(*reinterpret_cast<String*>(copy), "name");
    kString.Destroy(copy);
    EXPECT_EQ(name.ShareCount(), 1);

    // Null storage is accepted and skipped.
    kString.Construct(nullptr);
    kString.CopyConstruct(nullptr, &name);
    kString.Destroy(nullptr);
    int number = 7;
    kInt.Construct(&number);
    EXPECT_EQ(number, 0);
}

TEST(MultiTypeTest, NumbersAndBoolsConvertDirectly)
{
    const float nan = std::nanf("");
    EXPECT_EQ(Converted<int>(kInt, kFloat, 2.5f), 2);
    EXPECT_EQ(Converted<int>(kInt, kFloat, -2.5f), -2);
    EXPECT_EQ(Converted<int>(kInt, kFloat, 3e9f), static_cast<int>(3000000000u)); // low 32 bits
    // Values far beyond the integer range, and NaN, write 0 and do not keep the old 5.
    EXPECT_EQ(Converted<int>(kInt, kFloat, 1e30f, 5), 0);
    EXPECT_EQ(Converted<int>(kInt, kFloat, nan, 5), 0);
    EXPECT_EQ(Converted<int>(kInt, kUInt, 4294967295u), -1);
    EXPECT_EQ(Converted<int>(kInt, kBool, true), 1);
    EXPECT_EQ(Converted<unsigned>(kUInt, kInt, -1), 4294967295u);
    EXPECT_EQ(Converted<unsigned>(kUInt, kFloat, 3e9f), 3000000000u);
    // A negative float wraps as a negative int does: -1 becomes 4294967295.
    EXPECT_EQ(Converted<unsigned>(kUInt, kFloat, -1.0f), 4294967295u);
    EXPECT_EQ(Converted<unsigned>(kUInt, kBool, true), 1u);
    // The target starts as true, so false must have been written.
    EXPECT_FALSE(Converted<bool>(kBool, kInt, 0, true));
    EXPECT_TRUE(Converted<bool>(kBool, kInt, 7));
    EXPECT_FALSE(Converted<bool>(kBool, kUInt, 0u, true));
    // The float itself is tested against zero; cut to an integer first, 0.5 would give false.
    EXPECT_TRUE(Converted<bool>(kBool, kFloat, 0.5f));
    EXPECT_EQ(Converted<float>(kFloat, kBool, true), 1.0f);
    EXPECT_EQ(Converted<float>(kFloat, kInt, -3), -3.0f);
    // A float has 24 significant bits, so 4294967295 rounds up to 4294967296.
    EXPECT_EQ(Converted<float>(kFloat, kUInt, 4294967295u), 4294967296.0f);
}

TEST(MultiTypeTest, OtherConversionsGoThroughText)
{
    EXPECT_EQ(Converted<int>(kInt, kString, String::FromText("42")), 42);
    // Text without a number leaves the target at 9.
    EXPECT_EQ(Converted<int>(kInt, kString, String::FromText("abc"), 9), 9);
    // Case counts: "True" is not "true" and writes false over the old true.
    EXPECT_FALSE(Converted<bool>(kBool, kString, String::FromText("True"), true));
    EXPECT_TRUE(Converted<bool>(kBool, kString, String::FromText("true")));
    EXPECT_TRUE(Converted<bool>(kBool, kBool, true));
    EXPECT_EQ(Converted<int>(kInt, kInt, INT_MIN), INT_MIN);
    EXPECT_EQ(Converted<float>(kFloat, kString, String::FromText("1e+10")), 1e10f);
    EXPECT_EQ(Converted<String>(kString, kInt, INT_MIN), "-2147483648");
    EXPECT_EQ(Converted<String>(kString, kFloat, 0.1f), "0.1");
    EXPECT_EQ(Converted<String>(kString, kBool, false), "false");
    String shared = String::FromText("shared");
    // Converting a String to a String shares the buffer instead of copying the characters.
    EXPECT_EQ(Converted<String>(kString, kString, shared).BufferAddress(), shared.BufferAddress());
}

TEST(MultiTypeTest, NumbersWrittenAsTextReadBackUnchanged)
{
    const int ints[] = {0, -1, 7, INT_MAX, INT_MIN};
    // The start value 3 is not among the numbers, so a read that did nothing would fail.
    for (int value : ints)
        EXPECT_EQ(Read<int>(kInt, Text(kInt, value), 3), value) << Text(kInt, value);
    EXPECT_EQ(Text(kUInt, 4294967295u), "4294967295");
    EXPECT_EQ(Read<unsigned>(kUInt, "4294967295", 3u), 4294967295u);

    // These include the hard cases: fractions with no exact binary form, the largest float, the
    // smallest normal and subnormal ones, negative zero and the infinities.
    const float floats[] = {0.1f, 1.0f / 3.0f, 123456.789f, 16777216.0f, 1e10f, -0.0f, FLT_MAX, FLT_MIN,
                            FLT_TRUE_MIN, -2.5e-20f, INFINITY, -INFINITY};
    for (float value : floats) {
        std::string text = Text(kFloat, value);
        EXPECT_EQ(Bits(Read<float>(kFloat, text, 3.0f)), Bits(value)) << text;
    }
    EXPECT_EQ(Text(kFloat, 0.1f), "0.1");
    EXPECT_EQ(Text(kFloat, 100.0f), "100");
    // NaN equals nothing, itself included, so it needs a test of its own.
    EXPECT_TRUE(std::isnan(Read<float>(kFloat, Text(kFloat, std::nanf("")), 3.0f)));
}

TEST(MultiTypeTest, ReadingTextThatIsNoNumberKeepsTheOldValue)
{
    // Leading blanks are skipped and reading stops where the number ends: "  -7xyz" gives -7, and
    // "2.75" gives 2 as an integer. A number too large for the type keeps the old value, as
    // 2147483648 does for int but not for unsigned. A negative number read as unsigned wraps, so
    // -7 gives 4294967296 - 7 = 4294967289.
    struct Case {
        const char* text;
        int asInt;
        unsigned asUInt;
        float asFloat;
    };
    // 3 is the value before reading.
    const Case cases[] = {
        {"", 3, 3u, 3.0f},
        {"abc", 3, 3u, 3.0f},
        {"  -7xyz", -7, 4294967289u, -7.0f},
        {"+5", 5, 5u, 5.0f},
        {"2147483648", 3, 2147483648u, 2147483648.0f},
        {"4294967296", 3, 3u, 4294967296.0f},
        {"-1", -1, 4294967295u, -1.0f},
        {"2.75", 2, 2u, 2.75f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read<int>(kInt, c.text, 3), c.asInt) << c.text;
        EXPECT_EQ(Read<unsigned>(kUInt, c.text, 3u), c.asUInt) << c.text;
        EXPECT_EQ(Read<float>(kFloat, c.text, 3.0f), c.asFloat) << c.text;
    }
}

TEST(MultiTypeTest, FloatTextBeyondTheFloatRangeReadsAsInfinityOrZero)
{
    // A scan of such a text succeeds, with the value it rounds to; the old value must not survive it.
    struct Case {
        const char* text;
        float value;
    };
    // 1e39 exceeds a float but not a double, 1e400 exceeds both, and the small values lie below
    // half the smallest subnormal float. The sign survives in both directions, which is why bits
    // are compared.
    const Case cases[] = {
        {"1e39", INFINITY}, {"-1e39", -INFINITY}, {"1e400", INFINITY}, {"  +2.5e50x", INFINITY},
        {"1e-46", 0.0f},    {"-1e-50", -0.0f},    {"1e-400", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(Read<float>(kFloat, c.text, 3.0f)), Bits(c.value)) << c.text;
}

TEST(MultiTypeTest, RawFormsAreTheValuesBytes)
{
    EXPECT_EQ(Text(kBool, true, true), std::string("\x01", 1));
    EXPECT_EQ(Text(kBool, false, true), std::string("\0", 1));
    // An empty raw text reads as false; otherwise the first byte alone decides, so a zero byte
    // followed by 'x' is false too.
    EXPECT_FALSE(Read<bool>(kBool, "", true, true));
    EXPECT_FALSE(Read<bool>(kBool, std::string("\0x", 2), true, true));
    EXPECT_TRUE(Read<bool>(kBool, "x", false, true));

    // The low byte comes first: 0x44 is 'D' and 0x41 is 'A'.
    EXPECT_EQ(Text(kInt, 0x41424344, true), "DCBA");
    EXPECT_EQ(Read<int>(kInt, "DCBA!", 0, true), 0x41424344);
    // Bytes beyond the fourth are ignored, but fewer than four give 0, not the old 5.
    EXPECT_EQ(Read<int>(kInt, "DCB", 5, true), 0);
    EXPECT_EQ(Read<unsigned>(kUInt, Text(kUInt, 4294967295u, true), 0u, true), 4294967295u);
    EXPECT_EQ(Bits(Read<float>(kFloat, Text(kFloat, -0.1f, true), 0.0f, true)), Bits(-0.1f));

    // Raw writes append; text writes replace.
    String text = String::FromText("n=");
    int value = 0x21;
    kInt.ToText(&value, text, true);
    // Two characters of "n=" and four raw bytes make 6. The text form below then replaces them all
    // with "33", the decimal of 0x21.
    EXPECT_EQ(text.Length(), 6u);
    kInt.ToText(&value, text, false);
    EXPECT_EQ(text, "33");
}

} // namespace
