#include "vykSys/text/MultiType.h"

#include "vykSys/log/DebugLog.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

namespace vyk {

namespace {

constinit const MultiTypeBool g_bool;
constinit const MultiTypeInt g_int;
constinit const MultiTypeUInt g_uint;
constinit const MultiTypeFloat g_float;
constinit const MultiTypeString g_string;

template <typename T>
bool Is(const MultiType& type)
{
    return type.GetTypeInfo() == typeid(T);
}

template <typename T>
const T& ValueOf(const void* value)
{
    return *static_cast<const T*>(value);
}

// A float toward zero through a 64-bit integer, its low 32 bits kept. A value that no 64-bit integer
// holds (NaN included) gives 0, the same on every processor.
uint32_t LowBitsTowardZero(float value)
{
    if (!(value >= -0x1p63f && value < 0x1p63f))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Where a number in the text starts, as scanf reads it: blanks skipped, and a '+' sign, which
// from_chars does not take.
const char* NumberStart(const String& text)
{
    const char* p = text.CText();
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p[0] == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

const char* TextEnd(const String& text)
{
    return text.CText() + text.Length();
}

// A decimal integer within [low, high], or false (the caller keeps its old value).
bool ReadInteger(const String& text, int64_t low, int64_t high, int64_t* value)
{
    int64_t read = 0;
    auto [end, error] = std::from_chars(NumberStart(text), TextEnd(text), read);
    if (error != std::errc() || read < low || read > high)
        return false;
    *value = read;
    return true;
}

// A number too large or too small for a float still reads, as scanf's "%g" reads it: as the signed infinity
// or zero it rounds to, not as a failed read. The C locale keeps the decimal point a '.'.
float OutOfRangeFloat(const char* start)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtof_l(start, nullptr, cLocale);
}

template <typename T>
void WriteNumber(T value, String& text)
{
    char digits[48];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text.AssignText(digits, error == std::errc() ? static_cast<uint32_t>(end - digits) : 0);
}

// The first four bytes as a value's bits, or 0 when the text is shorter.
template <typename T>
void ReadRaw(void* destination, const String& text)
{
    static_assert(sizeof(T) == 4);
    T value = 0;
    if (text.Length() > 3)
        memcpy(&value, text.CText(), sizeof value);
    *static_cast<T*>(destination) = value;
}

// A number's text: its bytes appended when raw, else the shortest digits that read back as the value.
template <typename T>
bool NumberToText(const void* source, String& text, bool raw)
{
    if (raw)
        text.AppendText(static_cast<const char*>(source), sizeof(T));
    else
        WriteNumber(ValueOf<T>(source), text);
    return true;
}

} // namespace

MultiType::~MultiType() = default;

void MultiType::Convert(void* destination, const MultiType& sourceType, const void* source) const
{
    ConvertThroughText(destination, sourceType, source);
}

bool MultiType::FromText(void*, const String&, bool) const
{
    return false;
}

bool MultiType::ToText(const void*, String&, bool) const
{
    return false;
}

void MultiType::ConvertThroughText(void* destination, const MultiType& sourceType, const void* source) const
{
    if (&sourceType == this)
        DebugTrace("Warning: Inefficient MultiType self conversion of type '%s'!\n", GetTypeInfo().name());
    String text;
    sourceType.ToText(source, text, false);
    FromText(destination, text, false);
}

const MultiTypeBool& MultiTypeBool::Instance()
{
    return g_bool;
}

void MultiTypeBool::Convert(void* destination, const MultiType& sourceType, const void* source) const
{
    bool& value = *static_cast<bool*>(destination);
    if (Is<int>(sourceType))
        value = ValueOf<int>(source) != 0;
    else if (Is<unsigned int>(sourceType))
        value = ValueOf<unsigned int>(source) != 0;
    else if (Is<float>(sourceType))
        value = ValueOf<float>(source) != 0.0f;
    else
        ConvertThroughText(destination, sourceType, source);
}

bool MultiTypeBool::FromText(void* destination, const String& text, bool raw) const
{
    bool& value = *static_cast<bool*>(destination);
    value = raw ? !text.IsEmpty() && text[0] != '\0' : text == "true";
    return true;
}

bool MultiTypeBool::ToText(const void* source, String& text, bool raw) const
{
    bool value = ValueOf<bool>(source);
    if (raw) {
        char byte = value ? 1 : 0;
        text.AppendText(&byte, 1);
    } else {
        text.AssignCText(value ? "true" : "false");
    }
    return true;
}

const MultiTypeInt& MultiTypeInt::Instance()
{
    return g_int;
}

void MultiTypeInt::Convert(void* destination, const MultiType& sourceType, const void* source) const
{
    int& value = *static_cast<int*>(destination);
    if (Is<bool>(sourceType))
        value = ValueOf<bool>(source) ? 1 : 0;
    else if (Is<unsigned int>(sourceType))
        value = static_cast<int>(ValueOf<unsigned int>(source));
    else if (Is<float>(sourceType))
        value = static_cast<int>(LowBitsTowardZero(ValueOf<float>(source)));
    else
        ConvertThroughText(destination, sourceType, source);
}

bool MultiTypeInt::FromText(void* destination, const String& text, bool raw) const
{
    if (raw) {
        ReadRaw<int>(destination, text);
        return true;
    }
    int64_t value;
    if (ReadInteger(text, INT32_MIN, INT32_MAX, &value))
        *static_cast<int*>(destination) = static_cast<int>(value);
    return true;
}

bool MultiTypeInt::ToText(const void* source, String& text, bool raw) const
{
    return NumberToText<int>(source, text, raw);
}

const MultiTypeUInt& MultiTypeUInt::Instance()
{
    return g_uint;
}

void MultiTypeUInt::Convert(void* destination, const MultiType& sourceType, const void* source) const
{
    unsigned int& value = *static_cast<unsigned int*>(destination);
    if (Is<bool>(sourceType))
        value = ValueOf<bool>(source) ? 1 : 0;
    else if (Is<int>(sourceType))
        value = static_cast<unsigned int>(ValueOf<int>(source));
    else if (Is<float>(sourceType))
        value = LowBitsTowardZero(ValueOf<float>(source));
    else
        ConvertThroughText(destination, sourceType, source);
}

bool MultiTypeUInt::FromText(void* destination, const String& text, bool raw) const
{
    if (raw) {
        ReadRaw<unsigned int>(destination, text);
        return true;
    }
    // As scanf's "%u" does, a negative number reads as its 32-bit two's complement.
    int64_t value;
    if (ReadInteger(text, -int64_t{UINT32_MAX}, UINT32_MAX, &value))
        *static_cast<unsigned int*>(destination) = static_cast<unsigned int>(value);
    return true;
}

bool MultiTypeUInt::ToText(const void* source, String& text, bool raw) const
{
    return NumberToText<unsigned int>(source, text, raw);
}

const MultiTypeFloat& MultiTypeFloat::Instance()
{
    return g_float;
}

void MultiTypeFloat::Convert(void* destination, const MultiType& sourceType, const void* source) const
{
    float& value = *static_cast<float*>(destination);
    if (Is<bool>(sourceType))
        value = ValueOf<bool>(source) ? 1.0f : 0.0f;
    else if (Is<int>(sourceType))
        value = static_cast<float>(ValueOf<int>(source));
    else if (Is<unsigned int>(sourceType))
        value = static_cast<float>(ValueOf<unsigned int>(source));
    else
        ConvertThroughText(destination, sourceType, source);
}

bool MultiTypeFloat::FromText(void* destination, const String& text, bool raw) const
{
    if (raw) {
        ReadRaw<float>(destination, text);
        return true;
    }
    float value;
    const char* start = NumberStart(text);
    auto [end, error] = std::from_chars(start, TextEnd(text), value);
    if (error == std::errc())
        *static_cast<float*>(destination) = value;
    else if (error == std::errc::result_out_of_range)
        *static_cast<float*>(destination) = OutOfRangeFloat(start);
    return true;
}

// The shortest text that reads back as the same float ("0.1", "1e+10", "inf").
bool MultiTypeFloat::ToText(const void* source, String& text, bool raw) const
{
    return NumberToText<float>(source, text, raw);
}

const MultiTypeString& MultiTypeString::Instance()
{
    return g_string;
}

bool MultiTypeString::FromText(void* destination, const String& text, bool) const
{
    *static_cast<String*>(destination) = text;
    return true;
}

bool MultiTypeString::ToText(const void* source, String& text, bool) const
{
    text = ValueOf<String>(source);
    return true;
}

} // namespace vyk
