/*
 * Turns template text into typed values and back, and finds values by path. Numbers share one
 * 32-bit word, a float as its bit pattern, while names go to typeName and strings to text, so kind
 * must be checked before reading. FindForImage marks what it finds as used and FindQuietly does
 * not; ClearUsed wipes the marks.
 */
#include "vykScene/template/TemplateValue.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/text/TextTools.h"

#include <bit>
#include <cstring>

namespace vyk {

namespace {

// Where the number would start once "%d" or "%f" has skipped white space and a sign.
uint32_t NumberStart(const String& text)
{
    uint32_t i = 0;
    while (i < text.Length() && IsAsciiSpace(text[i]))
        ++i;
    if (i < text.Length() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return i;
}

bool HoldsInteger(const String& text)
{
    uint32_t i = NumberStart(text);
    return i < text.Length() && IsAsciiDigit(text[i]);
}

// Takes "-.5", "inf" and "nan" in either case, but not a lone "." or sign.
bool HoldsFloat(const String& text)
{
    uint32_t i = NumberStart(text);
    if (i >= text.Length())
        return false;
    if (IsAsciiDigit(text[i]))
        return true;
    if (text[i] == '.')
        return i + 1 < text.Length() && IsAsciiDigit(text[i + 1]);
    const char* rest = text.CText() + i;
    return strncasecmp(rest, "inf", 3) == 0 || strncasecmp(rest, "nan", 3) == 0;
}

} // namespace

void TemplateValue::SetFromText(const String& source, int32_t newKind)
{
    switch (newKind) {
    case kTemplateInt16:
        // Text without a number keeps the earlier word. Only the low half is replaced: 0x00010005
        // given "7" becomes 0x00010007.
        if (HoldsInteger(source)) {
            uint16_t low = uint16_t(ReadLeadingInteger(source.CText(), int32_t(source.Length())));
            word = (word & 0xFFFF0000u) | low;
        }
        kind = kTemplateInt16;
        return;
    case kTemplateFloat:
        if (HoldsFloat(source))
            word = std::bit_cast<uint32_t>(ReadLeadingFloat(source.CText(), int32_t(source.Length())));
        kind = kTemplateFloat;
        return;
    case kTemplateStruct:
    case kTemplateArray:
    case kTemplateCount:
        typeName = LowerCased(source);
        kind = newKind;
        return;
    case kTemplateString:
        text = source;
        kind = kTemplateString;
        return;
    case kTemplateEnum:
        // Unlike the number kinds, an enum drops its earlier word, since the text gives only a
        // name.
        word = 0;
        typeName = LowerCased(source);
        kind = kTemplateEnum;
        return;
    // Kinds without a case of their own, kTemplateChar among them, end up as int32.
    default:
        if (HoldsInteger(source))
            word = uint32_t(ReadLeadingInteger(source.CText(), int32_t(source.Length())));
        kind = kTemplateInt32;
        return;
    }
}

String TemplateValue::ToText() const
{
    String out;
    switch (kind) {
    case kTemplateFloat:
        // Two decimals are kept, so 3.14159 comes back as "3.14".
        out.Format(64, "%4.2f", double(FloatValue()));
        break;
    case kTemplateString:
        return text;
    default:
        out.Format(16, "%d", IntValue());
        break;
    }
    return out;
}

int32_t TemplateValue::IntValue() const
{
    // The upper half may hold leftovers, so only the low 16 bits are read, sign-extended:
    // 0x0001FFFF gives -1.
    return kind == kTemplateInt16 ? int32_t(int16_t(word & 0xFFFF)) : int32_t(word);
}

float TemplateValue::FloatValue() const
{
    return std::bit_cast<float>(word);
}

TemplateValue* TemplateValues::FindForImage(const String& path)
{
    TemplateValue* value = const_cast<TemplateValue*>(FindQuietly(path));
    if (value)
        value->used = 1;
    return value;
}

const TemplateValue* TemplateValues::FindQuietly(const String& path) const
{
    // The exact spelling wins; the lower-case path is tried only when it misses.
    auto found = Find(Symbol::FromString(path));
    if (found == end())
        found = Find(Symbol::FromString(LowerCased(path)));
    return found == end() ? nullptr : &found->second;
}

void TemplateValues::ClearUsed()
{
    for (auto& entry : *this)
        entry.second.used = 0;
}

} // namespace vyk
