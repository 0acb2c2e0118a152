#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>

class WString;

namespace vyk {

class ChunkOutput;
class ResourceInput;
class String;
struct Vec3;
struct Vec4;

// The element type of a keyword field. The numbers are stored in chunk files.
enum class KeywordType : uint8_t {
    Float = 0,
    Int8 = 3,
    Int16 = 4,
    Int32 = 5,
    Symbol = 7,
    WString = 8,
    // A field that holds no value yet.
    Empty = 255,
};

// What the readers and writers know of each element type, one row a type (Empty has none).
struct KeywordTypeInfo {
    KeywordType type;
    // Bytes of one element in memory.
    size_t elementSize;
    // The type word of the text form. The text reader takes the label as well ("symbol" beside "string").
    const char* word;
    // The label of each value in annotated chunk dumps.
    const char* label;

    // The row of the type; null for Empty and any code that is not a type.
    static const KeywordTypeInfo* Of(KeywordType type);
    // The row whose word or label is the text; null when there is none.
    static const KeywordTypeInfo* OfWord(const char* text, size_t length);
};

// One named field of a keyword table: a type and its elements. Values of up to kInlineBytes bytes live in
// the field's payload slot; larger ones live in a block of their own {count, values} that the slot points
// to. The slot is pointer-sized, but the inline limit stays at 4 bytes, the size it had on 32-bit
// machines. Copying a field copies its values (symbols counted, wide strings and blocks duplicated).
class KeywordField {
public:
    static constexpr size_t kInlineBytes = 4;

    KeywordField() = default;
    explicit KeywordField(const Symbol& name) : m_name(name) {}
    KeywordField(const KeywordField& other);
    KeywordField(KeywordField&& other) noexcept;
    KeywordField& operator=(const KeywordField& other);
    KeywordField& operator=(KeywordField&& other) noexcept;
    ~KeywordField() { FreeValues(); }

    const Symbol& Name() const { return m_name; }
    KeywordType Type() const { return static_cast<KeywordType>(m_type); }
    int32_t Count() const;
    bool IsInline() const { return m_count != kOutOfLine; }
    // The elements, laid out as an array of the type's element (float, int8_t, int16_t, int32_t, Symbol
    // or WString).
    const void* Values() const;

    // Drops the old values and makes room for count elements of the type, which the caller constructs.
    void* AllocValues(KeywordType type, int32_t count);
    // Replaces the values by copies of the other field's, type included.
    void CopyValues(const KeywordField& other);
    // Replaces the values by the other field's, which is left empty; names stay.
    void TakeValues(KeywordField& other);
    // Destroys the values; the field becomes empty and keeps its name.
    void FreeValues();

    // Bytes of one element in memory; 0 for Empty and any code that is not a type.
    static size_t ElementSize(KeywordType type);

private:
    static constexpr uint8_t kOutOfLine = 255;

    struct Block;

    void* MutableValues();

    Symbol m_name;
    uint8_t m_type = static_cast<uint8_t>(KeywordType::Empty);
    // The element count while the values are inline, else kOutOfLine.
    uint8_t m_count = 0;
    union Payload {
        alignas(void*) unsigned char bytes[sizeof(void*)];
        Block* block;
    } m_payload{};
};

// Name, type and count, then the payload slot: 8 bytes on 32-bit machines, 16 on 64-bit ones.
static_assert(sizeof(KeywordField) == 2 * sizeof(void*), "a field is its header and one pointer-sized slot");
static_assert(sizeof(void*) >= KeywordField::kInlineBytes, "inline values fit the payload slot");

// The shared body of keyword tables: the fields in insertion order, names unique. Handles change a body
// only while they hold it alone.
class KeywordTableImpl : public TaggedRefCount<AllocKind::Keyword> {
public:
    KeywordTableImpl() : m_fields(AllocKind::Keyword) {}
    KeywordTableImpl(const KeywordTableImpl& other);

    const KeywordField* Find(const Symbol& name) const;
    // The field of that name, appended empty when missing.
    KeywordField& FindOrAdd(const Symbol& name);
    // Reallocates the fields to exactly their count.
    void Compact();
    void Clear();
    // Removes the field of that name, keeping the order of the rest.
    void Remove(const Symbol& name);

    const Array<KeywordField>& Fields() const { return m_fields; }

private:
    // Tables up to this many fields are scanned: most are that small, and need no index.
    static constexpr int32_t kScannedFields = 16;

    // The position of the field of that name, or -1.
    int32_t PositionOf(const Symbol& name) const;

    Array<KeywordField> m_fields;
    // The positions of the first m_indexedCount fields by their names' symbol indices, beside the fields
    // in their order, so that a table of many fields is filled in n log n instead of n squared. Brought
    // up to date by the first lookup that needs it; emptied when a field leaves.
    mutable Map<uint16_t, int32_t> m_positions;
    mutable int32_t m_indexedCount = 0;
};

// A counted, copy-on-write table of named typed fields (integers of 8, 16 and 32 bits, floats, symbols and
// wide strings, one or more elements each). Copying a handle shares the table; every change first gives the
// handle a table of its own, so a change never shows through another handle. Pointers to elements stay
// valid until the table is changed through any handle that holds it.
// Two forms are read and written: a binary chunk inside chunk files and a text form that people edit,
// "KeywordTable {" statements "}", one statement per field: type word, name, "=", values separated by ","
// and ";".
class KeywordTable {
public:
    // A new empty table.
    KeywordTable();
    KeywordTable(const KeywordTable& other);
    KeywordTable(KeywordTable&& other) noexcept;
    KeywordTable& operator=(const KeywordTable& other);
    KeywordTable& operator=(KeywordTable&& other) noexcept;
    ~KeywordTable();

    // A new empty table.
    static KeywordTable CreateNew() { return KeywordTable(); }
    // Shares the other's table.
    void Copy(const KeywordTable& other) { *this = other; }
    void Assign(const KeywordTable& other) { *this = other; }
    // Drops the table: the handle reads as empty until it is changed again.
    void Release();
    // Gives the handle a table of its own (a deep copy when the table is shared, a new one when there is none).
    void MakeUnique();
    // Whether both handles share one table.
    bool SharesWith(const KeywordTable& other) const { return m_body == other.m_body; }

    // Typed reads: false, with out unchanged, when the field is missing, has another type or has no
    // element at index.
    bool GetInt8(const Symbol& name, int8_t& out, int32_t index = 0) const;
    bool GetInt16(const Symbol& name, int16_t& out, int32_t index = 0) const;
    bool GetInt32(const Symbol& name, int32_t& out, int32_t index = 0) const;
    bool GetFloat(const Symbol& name, float& out, int32_t index = 0) const;
    bool GetSymbol(const Symbol& name, Symbol& out, int32_t index = 0) const;
    // The symbol's text.
    bool GetString(const Symbol& name, String& out, int32_t index = 0) const;
    bool GetWString(const Symbol& name, WString& out, int32_t index = 0) const;

    // The elements in place and their count; null and 0 when the field is missing or of another type.
    const int8_t* GetInt8Array(const Symbol& name, int32_t& count) const;
    const int16_t* GetInt16Array(const Symbol& name, int32_t& count) const;
    const int32_t* GetInt32Array(const Symbol& name, int32_t& count) const;
    const float* GetFloatArray(const Symbol& name, int32_t& count) const;
    const Symbol* GetSymbolArray(const Symbol& name, int32_t& count) const;
    const WString* GetWStringArray(const Symbol& name, int32_t& count) const;
    // The texts of a symbol field; out is resized to the count.
    bool GetStrings(const Symbol& name, Array<String>& out) const;

    // A float field of exactly 3 elements.
    bool GetVec3(const Symbol& name, Vec3& out) const;
    // An int8 field of at least 3 elements read as unsigned bytes scaled by 1/255: r, g, b and alpha (1
    // when there are only 3).
    bool GetColor(const Symbol& name, Vec4& out) const;
    // Element 0 of an int8 field is not 0.
    bool GetBool(const Symbol& name) const;
    int32_t GetFieldCount() const;
    // The field at position index in insertion order; null past the end.
    const KeywordField* GetField(int32_t index) const;

    // Typed writes: each replaces the field's values and type, appending the field when missing.
    void SetInt8(const Symbol& name, int8_t value);
    void SetInt16(const Symbol& name, int16_t value);
    void SetInt32(const Symbol& name, int32_t value);
    void SetFloat(const Symbol& name, float value);
    void SetSymbol(const Symbol& name, const Symbol& value);
    void SetWString(const Symbol& name, const WString& value);
    // Stored as the symbol of the text.
    void SetString(const Symbol& name, const String& value);
    // The elements of [first, last); they may lie in this table.
    void SetInt8s(const Symbol& name, const int8_t* first, const int8_t* last);
    void SetInt16s(const Symbol& name, const int16_t* first, const int16_t* last);
    void SetInt32s(const Symbol& name, const int32_t* first, const int32_t* last);
    void SetFloats(const Symbol& name, const float* first, const float* last);
    void SetSymbols(const Symbol& name, const Symbol* first, const Symbol* last);
    void SetWStrings(const Symbol& name, const WString* first, const WString* last);
    void SetStrings(const Symbol& name, const String* first, const String* last);
    // A float field of 3 elements.
    void SetVec3(const Symbol& name, const Vec3& value);
    // An int8 field of 4 bytes r, g, b, a: each component, held to [0, 1], times 256 - 2^-15, truncated.
    void SetColor(const Symbol& name, const Vec4& value);
    // An int8 field holding 1 or 0.
    void SetBool(const Symbol& name, bool value);

    // Removes every field; the table keeps its room.
    void Clear();
    // Removes the field of that name; the others keep their order.
    void Remove(const Symbol& name);
    // Copies every field of the other table into this one, replacing fields of the same name.
    void Merge(const KeywordTable& other);

    // The chunk form: chunk "default", version 1, a record format word, then one record per field, its
    // name written as a symbol (so the output should be a resource output, whose symbol table the file
    // carries). Fields without a type are left out.
    bool Save(ChunkOutput& output) const;
    // Reads one chunk of the chunk form, versions 0 and 1, into this table: each record replaces the field
    // of its name. False, with a message naming sourceName (when given), for an unknown version, record
    // format or element type, or a record cut short by the chunk's end; the fields read before stay. The
    // input is left after the chunk in every case but a missing or damaged header.
    bool Load(ResourceInput& input, const char* sourceName = nullptr);

    // The text form, 8-bit or UTF-16. Text before the first "{" and after the closing "}" is ignored.
    // Parsing never fails: statements it cannot use are skipped, and a suspicious single-quoted text is
    // reported with its line (and sourceName, when given, to name the file).
    bool ParseText(const String& text, const char* sourceName = nullptr);
    bool ParseWideText(const WString& text, const char* sourceName = nullptr);
    // "KeywordTable {", each field's line after lineSeparator and indent, lineSeparator, "}".
    bool WriteText(String& out, const char* lineSeparator, const char* indent) const;
    // A byte-order mark, then the table with a tab before and a line feed after each field's line.
    bool WriteWideText(WString& out) const;
    // The text form through DebugTrace.
    void Dump() const;

private:
    const KeywordField* FindTyped(const Symbol& name, KeywordType type) const;
    KeywordField& FieldForWrite(const Symbol& name);
    // The typed setters' one body (defined and used only in KeywordTable.cpp).
    template <typename T>
    void SetRange(const Symbol& name, KeywordType type, const T* first, const T* last);

    RefCountPtr<KeywordTableImpl> m_body;
};

} // namespace vyk
