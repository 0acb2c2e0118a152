/*
 * Writes typed values as aligned little-endian bytes or as a text dump, depending on the mode.
 * Numbers pass through WriteInteger or WriteTextValue, and the output reaches its destination
 * through WriteBytes, which the concrete class supplies. SetLabel leaves a label and flags pending
 * until the next value uses them up in EndPiece. Opening a chunk or block pushes an entry before
 * its first byte is written; EndChunk pads, stores the size and pops, so entries close in the
 * reverse order of opening.
 */
#include "vykFile/chunk/ChunkOutput.h"

#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/DataBuffer.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace vyk {

namespace {

// Each integer type's binary size (also its alignment) and its text form: its name and its hexadecimal
// format, the width of the type.
struct IntTypeForm {
    int32_t size;
    const char* name;
    bool isSigned;
    const char* hexFormat;
};

// Indexed by the value of ChunkOutput::IntType, so the rows must keep the order of that
// enumeration.
constexpr IntTypeForm kIntTypeForms[] = {
    {1, "char", true, "0x%02X"},    {1, "ubyte", false, "0x%02X"}, {2, "int16", true, "0x%04X"},
    {2, "uint16", false, "0x%04X"}, {4, "int32", true, "0x%08X"},  {4, "uint32", false, "0x%08X"},
};

constexpr int32_t kNoLabelNoNewline = ChunkOutput::kNoLabel | ChunkOutput::kNoNewline;

// Flags of the eight characters of a chunk id in the text dump: the first after the label "ChunkID"
// with nothing after it, the next six bare, the last bare and ending the line.
constexpr int32_t kIdFirstFlags = ChunkOutput::kCharacter | ChunkOutput::kNoSpace | ChunkOutput::kNoNewline;
constexpr int32_t kIdMiddleFlags = kIdFirstFlags | ChunkOutput::kNoLabel;
// Without kNoNewline, kNoLabel alone would still indent, so kNoIndent is needed to keep the eighth
// character against the seventh.
constexpr int32_t kIdLastFlags =
    ChunkOutput::kCharacter | ChunkOutput::kNoSpace | ChunkOutput::kNoLabel | ChunkOutput::kNoIndent;

// Copy size of ChunkOutput::CopyFrom.
constexpr uint32_t kCopyPiece = 16384;

// One piece of the text dump, gathered so that it reaches the output in few writes.
class TextPiece {
public:
    explicit TextPiece(ChunkOutput& output) : m_output(output) {}
    // The last bytes go out here, so the text is complete only once the piece leaves its scope.
    ~TextPiece() { Flush(); }

    void Add(const char* text, size_t length)
    {
        while (length > 0) {
            // Text longer than the buffer goes out in full blocks: 600 characters added to an
            // empty piece flush twice and leave 88 waiting.
            if (m_length == sizeof m_text)
                Flush();
            size_t n = std::min(length, sizeof m_text - m_length);
            std::memcpy(m_text + m_length, text, n);
            m_length += n;
            text += n;
            length -= n;
        }
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void AddSpaces(int count)
    {
        for (int i = 0; i < count; ++i)
            Add(" ", 1);
    }
    void AddIndex(int32_t index)
    {
        // The longest form, [-2147483648], needs 13 characters and a NUL.
        char text[16];
        int length = std::snprintf(text, sizeof text, "[%d]", index);
        Add(text, static_cast<size_t>(length));
    }
    // Two spaces per open entry beyond the first, then one space, widened or narrowed by the flags.
    void AddIndent(int32_t depth, int32_t flags)
    {
        // Both bits must be set to drop the indentation; a value with only one of them is still
        // indented.
        if ((flags & kNoLabelNoNewline) == kNoLabelNoNewline || (flags & ChunkOutput::kNoIndent))
            return;
        for (int32_t i = 1; i < depth; ++i)
            Add("  ", 2);
        // At depth 3 the loop has added 4 spaces, so the line starts with 5, or 6 with kWideIndent
        // and 4 with kNarrowIndent; the two flags together cancel out.
        AddSpaces(1 - ((flags & ChunkOutput::kNarrowIndent) ? 1 : 0) + ((flags & ChunkOutput::kWideIndent) ? 1 : 0));
    }
    void AddEnding(int32_t flags)
    {
        if (!(flags & ChunkOutput::kNoNewline))
            Add("\n", 1);
        else if (!(flags & ChunkOutput::kNoSpace))
            Add(" ", 1);
        // Independent of the choice above, so it adds a line end even after kNoNewline.
        if (flags & ChunkOutput::kExtraNewline)
            Add("\n", 1);
    }

private:
    void Flush()
    {
        if (m_length > 0)
            m_output.WriteBytes(m_text, static_cast<int32_t>(m_length));
        m_length = 0;
    }

    ChunkOutput& m_output;
    char m_text[256];
    size_t m_length = 0;
};

} // namespace

void ChunkOutput::WriteBuffer(const DataBuffer& buffer)
{
    WriteBytes(buffer.Data(), static_cast<int32_t>(buffer.Size()));
}

void ChunkOutput::CopyFrom(ResourceInput& input)
{
    uint8_t piece[kCopyPiece];
    while (uint32_t n = input.Read(piece, std::min(kCopyPiece, input.BytesLeft())))
        WriteBytes(piece, static_cast<int32_t>(n));
}

void ChunkOutput::BeginChunkHeader(const ChunkHeader& header)
{
    // Alignment comes before the push, and the push before the header bytes, because PushChunk
    // works out the position of the size field from the current Tell.
    Align();
    PushChunk();
    if (IsBinary()) {
        uint8_t bytes[ChunkHeader::kSize];
        header.Encode(bytes);
        WriteBytes(bytes, sizeof bytes);
        return;
    }
    // The entry is already open, so an outermost chunk has depth 1 and the narrowed heading starts
    // at the left edge, with its fields one space in.
    WriteTextLine("CHUNK", kNarrowIndent);
    for (int i = 0; i < ChunkHeader::kIdLength; ++i) {
        if (i == 0)
            SetLabel("ChunkID", kIdFirstFlags);
        else
            SetLabel(nullptr, i + 1 < ChunkHeader::kIdLength ? kIdMiddleFlags : kIdLastFlags);
        // The NULs that pad a short id print no character.
        WriteInt32(header.id[i]);
    }
    SetLabel("Size").WriteUInt32(header.size);
    SetLabel("Version").WriteUInt32(header.version);
}

void ChunkOutput::BeginChunk(const char* id, uint32_t version)
{
    BeginChunkHeader(ChunkHeader::Make(id, version));
}

void ChunkOutput::BeginDefaultChunk(uint32_t version)
{
    BeginChunk("default", version);
}

void ChunkOutput::BeginSizedBlock()
{
    Align();
    // Pushed before the placeholder is written, so that the entry marks the length field itself.
    // In binary mode EndChunk replaces the 0; a text dump keeps it.
    PushBlock();
    SetLabel("Size").WriteInt32(0);
}

void ChunkOutput::CloseAll()
{
    // The answer of EndChunk is tested too, so an output that fails to close an entry cannot keep
    // the loop running forever.
    while (Depth() > 0 && EndChunk()) {
    }
}

void ChunkOutput::Align()
{
    PadTo(ChunkHeader::kAlignment);
}

void ChunkOutput::Align2()
{
    PadTo(2);
}

void ChunkOutput::PadTo(int32_t alignment)
{
    static constexpr uint8_t kPads[4] = {ChunkHeader::kPadByte, ChunkHeader::kPadByte, ChunkHeader::kPadByte,
                                         ChunkHeader::kPadByte};
    if (!IsBinary())
        return;
    // The masked negative is the distance to the next multiple: position 13 with alignment 4 gives
    // 3, position 16 gives 0. kPads holds enough for alignments up to 4.
    if (int32_t pad = -Tell() & (alignment - 1))
        WriteBytes(kPads, pad);
}

// Keeps the pointer, not a copy of the text, so label must stay valid until the next value is
// written.
ChunkOutput& ChunkOutput::SetLabel(const char* label, int32_t flags, int32_t index)
{
    m_label = label;
    m_flags = flags;
    m_index = index;
    return *this;
}

// Takes its own flags and leaves a pending label untouched. The text may be null only with
// kNoLabel.
void ChunkOutput::WriteTextLine(const char* text, int32_t flags, int32_t index)
{
    if (IsBinary())
        return;
    TextPiece piece(*this);
    piece.AddIndent(Depth(), flags);
    if (!(flags & kNoLabel)) {
        piece.Add(text);
        if (flags & kIndexed)
            piece.AddIndex(index);
    }
    piece.AddEnding(flags);
}

// With the label "Size" and no flags, an int32 of 0 at depth 1 becomes " Size int32=0" and a line
// end. A null label still leaves the type name and "=", which only kNoLabel removes.
void ChunkOutput::WriteTextValue(const char* typeName, const char* value, uint32_t length, bool quoted)
{
    {
        TextPiece piece(*this);
        piece.AddIndent(Depth(), m_flags);
        if (!(m_flags & kNoLabel)) {
            if (m_label)
                piece.Add(m_label);
            if (m_flags & kIndexed)
                piece.AddIndex(m_index);
            piece.Add(" ", 1);
            piece.Add(typeName);
            piece.Add("=", 1);
        }
        if (quoted)
            piece.Add("\"", 1);
        piece.Add(value, length);
        if (quoted)
            piece.Add("\"", 1);
        piece.AddEnding(m_flags);
    }
    EndPiece();
}

// Without this reset, the label and flags of one value would carry over to the next.
void ChunkOutput::EndPiece()
{
    m_label = nullptr;
    m_flags = 0;
}

// bits: the value as 32 bits, sign-extended for the signed types. Binary mode writes the type's low bytes
// little-endian, aligned to their count.
ChunkOutput& ChunkOutput::WriteInteger(IntType type, uint32_t bits)
{
    const IntTypeForm& form = kIntTypeForms[static_cast<int>(type)];
    if (IsBinary()) {
        PadTo(form.size);
        uint8_t bytes[4];
        StoreLE32(bytes, bits);
        // The low byte comes first in the array, so its first form.size bytes are the value: an
        // int16 of -2 arrives as 0xFFFFFFFE and goes out as FE FF.
        WriteBytes(bytes, form.size);
        EndPiece();
        return *this;
    }
    char value[16];
    int length = 0;
    // Masking the layout bits leaves the format code: kHex with kNoLabel is 0x21 and selects kHex.
    switch (m_flags & ~kLayoutBits) {
    case kDecimal:
        length = std::snprintf(value, sizeof value, form.isSigned ? "%d" : "%u", bits);
        break;
    case kHex:
        length = std::snprintf(value, sizeof value, form.hexFormat, bits);
        break;
    case kCharacter:
        // A NUL has no place in a text dump.
        if (uint8_t c = static_cast<uint8_t>(bits)) {
            value[0] = static_cast<char>(c);
            length = 1;
        }
        break;
    default:
        break;
    }
    WriteTextValue(form.name, value, static_cast<uint32_t>(length), false);
    return *this;
}

ChunkOutput& ChunkOutput::WriteChar(char value)
{
    // Going through signed char sign-extends even where plain char is unsigned, so the byte 0xFF
    // prints as -1 in decimal on every platform.
    return WriteInteger(IntType::Char, static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(value))));
}

ChunkOutput& ChunkOutput::WriteUInt8(uint8_t value)
{
    return WriteInteger(IntType::UByte, value);
}

ChunkOutput& ChunkOutput::WriteBool(bool value)
{
    return WriteUInt8(value ? 1 : 0);
}

ChunkOutput& ChunkOutput::WriteInt16(int16_t value)
{
    return WriteInteger(IntType::Int16, static_cast<uint32_t>(static_cast<int32_t>(value)));
}

ChunkOutput& ChunkOutput::WriteUInt16(uint16_t value)
{
    return WriteInteger(IntType::UInt16, value);
}

ChunkOutput& ChunkOutput::WriteInt32(int32_t value)
{
    return WriteInteger(IntType::Int32, static_cast<uint32_t>(value));
}

ChunkOutput& ChunkOutput::WriteUInt32(uint32_t value)
{
    return WriteInteger(IntType::UInt32, value);
}

ChunkOutput& ChunkOutput::WriteFloat(float value)
{
    if (!IsBinary()) {
        // Wide enough for any float in "%f".
        char text[64];
        int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
        WriteTextValue("float", text, static_cast<uint32_t>(std::min(length, int(sizeof text) - 1)), false);
        return *this;
    }
    // The bit pattern is written as an integer and shares its alignment and byte order: 1.0f is
    // 0x3F800000 and goes out as 00 00 80 3F.
    return WriteUInt32(std::bit_cast<uint32_t>(value));
}

ChunkOutput& ChunkOutput::WriteCString(const char* text)
{
    if (!text)
        text = "";
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (!IsBinary()) {
        WriteTextValue("string", text, length, true);
        return *this;
    }
    // Strings are not aligned: "abc" takes 4 bytes at the current position, and a wider value
    // after it pads for itself.
    WriteBytes(text, static_cast<int32_t>(length + 1));
    EndPiece();
    return *this;
}

ChunkOutput& ChunkOutput::WriteString(const String& text)
{
    return WriteCString(text.CText());
}

ChunkOutput& ChunkOutput::WriteWString(const WString& text)
{
    if (!IsBinary()) {
        String narrow = text.ToNarrow();
        WriteTextValue("string", narrow.CText(), narrow.Length(), true);
        return *this;
    }
    // Padding this count to a multiple of 4 also puts the 2-byte units after it on even positions.
    WriteUInt32(static_cast<uint32_t>(text.Length()));
    uint8_t bytes[256];
    int32_t done = 0;
    while (done < text.Length()) {
        // The buffer holds 128 units, so 300 units go out as 128, 128 and 44.
        int32_t n = std::min<int32_t>(text.Length() - done, sizeof bytes / 2);
        for (int32_t i = 0; i < n; ++i)
            StoreLE16(bytes + 2 * i, text.Units()[done + i]);
        WriteBytes(bytes, 2 * n);
        done += n;
    }
    return *this;
}

ChunkOutput& ChunkOutput::WriteVec3(const Vec3& value)
{
    // A pending label and its flags apply to x alone; y and z are written with the defaults.
    return WriteFloat(value.x).WriteFloat(value.y).WriteFloat(value.z);
}

ChunkOutput& ChunkOutput::WriteVec4(const Vec4& value)
{
    return WriteFloat(value.x).WriteFloat(value.y).WriteFloat(value.z).WriteFloat(value.w);
}

ChunkOutput& ChunkOutput::WriteBox(const Box& value)
{
    return WriteVec3(value.min).WriteVec3(value.max);
}

ChunkOutput& ChunkOutput::WriteSymbol(const Symbol& symbol)
{
    SymbolTable* table = Symbols();
    if (!table) {
        DebugPrint("ChunkOutput::WriteSymbol: no symbol table in '%s' for '%s'\n", Name(), symbol.CText());
        // A value is still written, so the fields after it keep their places.
        return WriteInt16(-1);
    }
    return WriteInt16(static_cast<int16_t>(table->IndexOf(symbol)));
}

bool ChunkSink::EndChunk()
{
    if (m_entries.IsEmpty()) {
        DebugPrint("ChunkOutput::EndChunk: no open chunk or block to close in '%s'\n", Name());
        return false;
    }
    if (IsBinary()) {
        // Padded before the size is taken, so that the padding counts in it.
        Align();
        const Entry& entry = m_entries.Last();
        // A chunk begun at 100 with 10 payload bytes has the entry {108, 8} and ends, padded, at
        // 128: 8 + 128 - 108 = 28. A block begun there with 10 bytes has {100, -4} and ends at
        // 116: -4 + 116 - 100 = 12.
        StoreSize(entry.offset, static_cast<uint32_t>(entry.adjustment + Tell() - entry.offset));
    }
    // In text mode no size is stored, and the entry serves only to count the depth for
    // indentation.
    m_entries.RemoveLast();
    return true;
}

void ChunkSink::PushBlock()
{
    m_entries.Add({Tell(), -4});
}

void ChunkSink::PushChunk()
{
    m_entries.Add({Tell() + 8, 8});
}

} // namespace vyk
