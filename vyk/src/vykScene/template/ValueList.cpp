/*
 * Packs a value map into one block of 4-aligned entries, unpacks such a block again and lays one
 * map over another. Writer and reader share the same helpers for padding and for narrowing a value
 * to its stored word, so the two sides agree on where each entry ends and which bits count.
 * Writing takes two passes, one to add up the size and one to fill; reading goes entry by entry
 * and checks each length before it touches the bytes.
 */
#include "vykScene/template/ValueList.h"

#include "vykSys/log/DebugLog.h"

#include <climits>
#include <cstring>

namespace vyk {

namespace {

// The bytes a text takes with its NUL, padded to a multiple of 4.
int32_t PaddedTextSize(uint32_t length)
{
    // Adding 4 before rounding down leaves room for the NUL: length 0 takes 4 bytes, 3 takes 4,
    // and 4 takes 8.
    return int32_t((length + 4) & ~3u);
}

void Store32(uint8_t* dest, uint32_t word)
{
    std::memcpy(dest, &word, 4);
}

uint32_t Load32(const uint8_t* source)
{
    uint32_t word;
    std::memcpy(&word, source, 4);
    return word;
}

// The value's 4 bytes as the list holds them.
uint32_t StoredWord(const TemplateValue& value)
{
    // An int16 of -2 in a word of 0xFFFFFFFE is stored as 0x0000FFFE; IntValue restores the sign.
    // Kinds without a scalar of their own, and unknown ones, store 0 but still fill their 4 bytes.
    switch (value.kind) {
    case kTemplateInt16:
        return value.word & 0xFFFF;
    case kTemplateChar:
        return value.word & 0xFF;
    case kTemplateInt32:
    case kTemplateFloat:
    case kTemplateArray:
    case kTemplateEnum:
        return value.word;
    default:
        return 0;
    }
}

int32_t ValueSize(const TemplateValue& value)
{
    return value.kind == kTemplateString ? PaddedTextSize(value.text.Length()) : 4;
}

// The length of the NUL-terminated text at bytes + at within length, or -1 when it has no NUL there.
int32_t TextLength(const uint8_t* bytes, int32_t at, int32_t length)
{
    const void* nul = std::memchr(bytes + at, 0, size_t(length - at));
    return nul ? int32_t(static_cast<const uint8_t*>(nul) - (bytes + at)) : -1;
}

bool Cut(const String& source, int32_t at)
{
    // The position is the start of the damaged entry, not the byte where the shortage was noticed.
    DebugPrint("ReadValueList: the value list of '%s' is cut at byte %d\n", source.CText(), at);
    return false;
}

} // namespace

Array<uint8_t> WriteValueList(const TemplateValues& values)
{
    // Summed in 64 bits so that a huge map is noticed instead of wrapping; one too large for an
    // int32 gives an empty block. A path "hp" with an int32 takes 4 + 4 + 4 = 12 bytes.
    int64_t size = 0;
    for (const auto& [path, value] : values)
        size += PaddedTextSize(uint32_t(std::strlen(path.CText()))) + 4 + ValueSize(value);
    if (size == 0 || size > INT32_MAX)
        return Array<uint8_t>();
    // The zero fill supplies each NUL and its padding, as the loop copies only the characters.
    Array<uint8_t> block(int32_t(size), 0, AllocKind::Region);
    uint8_t* at = block.begin();
    for (const auto& [path, value] : values) {
        const char* text = path.CText();
        const uint32_t length = uint32_t(std::strlen(text));
        std::memcpy(at, text, length);
        at += PaddedTextSize(length);
        Store32(at, uint32_t(value.kind));
        at += 4;
        if (value.kind == kTemplateString)
            std::memcpy(at, value.text.CText(), value.text.Length());
        else
            Store32(at, StoredWord(value));
        at += ValueSize(value);
    }
    return block;
}

bool ReadValueList(const uint8_t* bytes, int32_t length, TemplateValues& values, const String& source)
{
    int32_t at = 0;
    while (at < length) {
        const int32_t pathLength = TextLength(bytes, at, length);
        if (pathLength < 0)
            return Cut(source, at);
        const String path = String::FromTextLen(reinterpret_cast<const char*>(bytes + at), uint32_t(pathLength));
        const int32_t kindAt = at + PaddedTextSize(uint32_t(pathLength));
        // The 8 bytes are the kind and the least a value takes. Passing this test also puts
        // valueAt inside the block, which the search for a string's NUL depends on.
        if (int64_t(kindAt) + 8 > length)
            return Cut(source, at);
        TemplateValue value;
        value.kind = int32_t(Load32(bytes + kindAt));
        const int32_t valueAt = kindAt + 4;
        int32_t valueSize = 4;
        if (value.kind == kTemplateString) {
            const int32_t textLength = TextLength(bytes, valueAt, length);
            valueSize = textLength < 0 ? -1 : PaddedTextSize(uint32_t(textLength));
            // The NUL may lie inside the block while its padding does not; that counts as cut too.
            if (valueSize < 0 || int64_t(valueAt) + valueSize > length)
                return Cut(source, at);
            value.text = String::FromTextLen(reinterpret_cast<const char*>(bytes + valueAt), uint32_t(textLength));
        } else {
            TemplateValue stored;
            stored.kind = value.kind;
            stored.word = Load32(bytes + valueAt);
            // Masked on reading as well, so stray high bits in a stored int16 or char do not reach
            // the value.
            value.word = StoredWord(stored);
        }
        values[Symbol::FromString(path)] = value;
        at = valueAt + valueSize;
    }
    return true;
}

void OverlayValues(const TemplateValues& base, TemplateValues& target)
{
    // The copy is needed because the next line overwrites target, its own entries included.
    TemplateValues own = target;
    target = base;
    for (const auto& [path, value] : own)
        target[path] = value;
}

} // namespace vyk
