#pragma once

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkValueTypes.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

class DataBuffer;
class ResourceInput;

// The writer of chunk files: typed values, each aligned to its width with 0xFF padding, and nested
// chunks and sized blocks whose sizes are filled in when they close. In annotated text mode the same
// calls write a readable dump (lines end with "\n") instead of the bytes. The typed writers and the
// text form live here; concrete outputs supply the destination and the open-entry stack.
class ChunkOutput {
public:
    enum Mode { kText = 0, kBinary = 1 };

    // Text-mode format flags of the next value; binary mode ignores them. The bits outside
    // kLayoutBits are the value's format code (kDecimal, kHex, kCharacter; any other prints no value).
    enum Format : int32_t {
        kDecimal = 0,
        kHex = 1,
        kCharacter = 2,
        kExtraNewline = 0x08,
        kNoSpace = 0x10,       // with kNoNewline: nothing at all after the value
        kNoLabel = 0x20,       // no label, index, type name or "="
        kNoNewline = 0x40,     // a space after the value instead of a line end
        kIndexed = 0x80,       // "[index]" after the label
        kWideIndent = 0x100,   // two spaces instead of one after the nesting indentation
        kNarrowIndent = 0x200, // one space fewer after the nesting indentation
        kNoIndent = 0x400,     // as kNoLabel and kNoNewline together also do
    };
    static constexpr int32_t kLayoutBits = 0x7F8;

    virtual ~ChunkOutput() = default;
    ChunkOutput(const ChunkOutput&) = delete;
    ChunkOutput& operator=(const ChunkOutput&) = delete;

    // Closes the innermost open chunk or sized block: pads its end, then stores its size. False, with a
    // message, when nothing is open.
    virtual bool EndChunk() = 0;
    // Appends the view's bytes.
    virtual void WriteBuffer(const DataBuffer& buffer);
    // Appends raw bytes: no alignment, no text formatting. Answers the bytes taken.
    virtual int32_t WriteBytes(const void* bytes, int32_t count) = 0;
    // Appends the rest of the input's current chunk, raw, advancing the input.
    virtual void CopyFrom(ResourceInput& input);
    virtual int32_t Tell() const = 0;
    virtual void PushBlock() = 0;
    virtual void PushChunk() = 0;
    // Open chunks and sized blocks.
    virtual int32_t Depth() const = 0;
    // Names the output in messages.
    virtual const char* Name() const = 0;

    int32_t GetMode() const { return m_mode; }
    bool IsBinary() const { return m_mode == kBinary; }

    void BeginChunkHeader(const ChunkHeader& header);
    // A chunk whose size is filled in by EndChunk.
    void BeginChunk(const char* id, uint32_t version);
    void BeginDefaultChunk(uint32_t version);
    // A uint32 length, filled in by EndChunk with the bytes that follow it up to the block's padded end.
    void BeginSizedBlock();
    void CloseAll();
    // Pads with 0xFF to a multiple of 4 (of 2); binary mode only.
    void Align();
    void Align2();
    // The label, format flags and element index of the next typed value; they go after it (the index stays).
    ChunkOutput& SetLabel(const char* label, int32_t flags = 0, int32_t index = 0);
    // A line of its own in text mode (chunk headings, section titles); nothing in binary mode.
    void WriteTextLine(const char* text, int32_t flags = 0, int32_t index = 0);

    ChunkOutput& WriteChar(char value);
    ChunkOutput& WriteUInt8(uint8_t value);
    ChunkOutput& WriteBool(bool value);
    ChunkOutput& WriteInt16(int16_t value);
    ChunkOutput& WriteUInt16(uint16_t value);
    ChunkOutput& WriteInt32(int32_t value);
    ChunkOutput& WriteUInt32(uint32_t value);
    ChunkOutput& WriteFloat(float value);
    // The characters and their NUL.
    ChunkOutput& WriteCString(const char* text);
    ChunkOutput& WriteString(const String& text);
    // int32 count of UTF-16 units, then the units; no terminator.
    ChunkOutput& WriteWString(const WString& text);
    ChunkOutput& WriteVec3(const Vec3& value);
    ChunkOutput& WriteVec4(const Vec4& value);
    // min, then max.
    ChunkOutput& WriteBox(const Box& value);
    // The symbol's int16 position in the output's symbol table, added there when new. An output without a
    // table writes -1, which reads back as the empty name.
    ChunkOutput& WriteSymbol(const Symbol& symbol);
    // The table that numbers the symbols written (it also hands out int32 positions of names), or null.
    SymbolTable* GetSymbolTable() { return Symbols(); }

protected:
    explicit ChunkOutput(Mode mode) : m_mode(mode) {}

    // The table that numbers the symbols written; none unless the output is a resource output.
    virtual SymbolTable* Symbols() { return nullptr; }

private:
    enum class IntType { Char, UByte, Int16, UInt16, Int32, UInt32 };

    // Pads to a multiple of alignment (a power of two), binary mode only.
    void PadTo(int32_t alignment);
    ChunkOutput& WriteInteger(IntType type, uint32_t bits);
    void WriteTextValue(const char* typeName, const char* value, uint32_t length, bool quoted);
    void EndPiece();

    int32_t m_mode;
    const char* m_label = nullptr;
    int32_t m_flags = 0;
    int32_t m_index = 0;
};

// An output that holds its own open-entry stack: one entry {offset, adjustment} per open chunk or block.
// Closing an entry stores adjustment + end - offset at offset: for a chunk {start + 8, 8} that is the whole
// chunk's size, for a block {length position, -4} the bytes after the length.
class ChunkSink : public ChunkOutput {
public:
    bool EndChunk() override;
    void PushBlock() override;
    void PushChunk() override;
    int32_t Depth() const override { return m_entries.Count(); }

protected:
    explicit ChunkSink(Mode mode) : ChunkOutput(mode), m_entries(AllocKind::VykFile) {}

    // Binary mode: the closed entry's size value goes to offset.
    virtual void StoreSize(int32_t offset, uint32_t value) = 0;

private:
    struct Entry {
        int32_t offset;
        int32_t adjustment;
    };

    Array<Entry> m_entries;
};

} // namespace vyk
