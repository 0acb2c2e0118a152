// The chunk form of keyword tables: chunk "default", a record format word, then one record per field:
// uint8 type, uint8 flags (bit 0: an array, with an int32 count), int16 name position in the file's symbol
// table, the values, padding to a multiple of 4.

#include "vykFile/tables/KeywordTable.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace vyk {

namespace {

// Version 1 chunks start with a record format word; version 0 chunks hold format-0 records only.
constexpr uint32_t kChunkVersion = 1;
// The format Save writes. It is the only one in which every KeywordType but Empty has a readable
// form, since wide strings are stored in no other.
constexpr int32_t kRecordFormat = 2;
// The formats run from 0 to one below this; it sizes each row of the table below and is the bound
// ReadChunk checks.
constexpr int32_t kRecordFormats = 3;
constexpr uint8_t kArrayFlag = 1;
constexpr uint32_t kRecordAlignment = 4;

// How the values of a record are stored, by element type code and record format. Codes 1 and 6 only
// appear in the older formats; every code and format not listed cannot be read.
enum class Form : uint8_t { None, Floats, Vec3, Int8s, Int16s, Int32s, SymbolPositions, SymbolTexts, WStrings };

struct TypeCode {
    uint8_t code;
    // Indexed by record format.
    Form forms[kRecordFormats];
};

// A new element type needs a row here with a form in the column of kRecordFormat, else Load
// refuses the records that Save writes for it.
constexpr TypeCode kTypeCodes[] = {
    {0, {Form::Floats, Form::Floats, Form::Floats}},
    {1, {Form::Vec3, Form::None, Form::None}},
    {3, {Form::Int8s, Form::Int8s, Form::Int8s}},
    {4, {Form::Int16s, Form::Int16s, Form::Int16s}},
    {5, {Form::Int32s, Form::Int32s, Form::Int32s}},
    {6, {Form::SymbolPositions, Form::SymbolTexts, Form::None}},
    {7, {Form::None, Form::SymbolPositions, Form::SymbolPositions}},
    {8, {Form::None, Form::None, Form::WStrings}},
};

// The format must already lie in 0 to 2, because it indexes the row unchecked; ReadChunk tests it
// ahead of each record. Code 6 in format 1 gives SymbolTexts, while code 2, which has no row,
// gives None.
Form FormOf(uint8_t code, int32_t format)
{
    for (const TypeCode& row : kTypeCodes) {
        if (row.code == code)
            return row.forms[format];
    }
    return Form::None;
}

// "KeywordTable::Load: what at byte position of 'source'".
void ReportLoadFailure(const char* what, uint32_t position, const char* sourceName)
{
    if (sourceName)
        DebugPrint("KeywordTable::Load: %s at byte %u of '%s'\n", what, position, sourceName);
    else
        DebugPrint("KeywordTable::Load: %s at byte %u of a chunk input\n", what, position);
}

// Writes element i, which must be below the field's count; the type decides how the untyped values
// are cast.
void WriteValue(ChunkOutput& output, const KeywordField& field, int32_t i)
{
    const void* values = field.Values();
    switch (field.Type()) {
    case KeywordType::Float: output.WriteFloat(static_cast<const float*>(values)[i]); break;
    case KeywordType::Int8: output.WriteChar(static_cast<char>(static_cast<const int8_t*>(values)[i])); break;
    case KeywordType::Int16: output.WriteInt16(static_cast<const int16_t*>(values)[i]); break;
    case KeywordType::Int32: output.WriteInt32(static_cast<const int32_t*>(values)[i]); break;
    case KeywordType::Symbol: output.WriteSymbol(static_cast<const Symbol*>(values)[i]); break;
    case KeywordType::WString: output.WriteWString(static_cast<const WString*>(values)[i]); break;
    case KeywordType::Empty: break;
    }
}

// Writes type, flags, name, optional count and values in the order ReadRecord takes them, so the
// two must change together. The field must have a type, since Empty has no KeywordTypeInfo row to
// take the label from.
void WriteRecord(ChunkOutput& output, const KeywordField& field)
{
    int32_t count = field.Count();
    // A count of 0 is written as an array too: without the flag the reader assumes one element and
    // would read a value that was never written.
    bool array = count != 1;
    output.SetLabel("fieldType").WriteUInt8(static_cast<uint8_t>(field.Type()));
    output.SetLabel("fieldFlags").WriteChar(array ? kArrayFlag : 0);
    output.SetLabel("fieldNameIdx").WriteSymbol(field.Name());
    if (array)
        output.SetLabel("ArraySize").WriteInt32(count);
    const char* label = KeywordTypeInfo::Of(field.Type())->label;
    for (int32_t i = 0; i < count; ++i) {
        output.SetLabel(label, array ? ChunkOutput::kIndexed : 0, i);
        WriteValue(output, field, i);
    }
    output.Align();
}

// Reads the records of one entered chunk. Every read is checked against the bytes left in the chunk
// before it is made, so a count cannot make it allocate or read past the chunk's end.
class RecordReader {
public:
    RecordReader(ResourceInput& input, const char* sourceName) : m_input(input), m_sourceName(sourceName) {}

    bool ReadChunk(KeywordTableImpl& table, uint32_t version);

private:
    bool ReadRecord(KeywordTableImpl& table, int32_t format);
    bool ReadValues(KeywordField& staged, Form form, int32_t count);
    // readMany (values, count) reads count numbers at once.
    template <typename T, typename ReadMany>
    bool ReadNumbers(KeywordField& staged, KeywordType type, int32_t count, ReadMany readMany);
    template <typename T>
    T* AllocDefault(KeywordField& staged, KeywordType type, int32_t count);
    bool ReadSymbolTexts(KeywordField& staged, int32_t count);
    bool ReadWStrings(KeywordField& staged, int32_t count);

    // Whether bytes more bytes lie in the chunk after padding to alignment.
    bool Fits(uint64_t bytes, uint32_t alignment) const;
    // Fits, with a failure message naming the current field when the bytes are not there.
    bool Need(uint64_t bytes, uint32_t alignment);
    // The format is argument 2 because the implicit this counts as argument 1.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ResourceInput& m_input;
    const char* m_sourceName;
    // Where the current record began. Failure messages give this position, not the one at which
    // reading stopped.
    uint32_t m_recordStart = 0;
    // The name of the current record, kept here so that the checks and value readers can put it in
    // their messages.
    Symbol m_name;
};

bool RecordReader::Fits(uint64_t bytes, uint32_t alignment) const
{
    // The distance to the next multiple of alignment, which must be a power of two: at position 6
    // with alignment 4, the negated position ends in binary 10, so the pad is 2.
    uint32_t pad = (0u - m_input.Position()) & (alignment - 1);
    return pad + bytes <= m_input.BytesLeft();
}

bool RecordReader::Need(uint64_t bytes, uint32_t alignment)
{
    if (Fits(bytes, alignment))
        return true;
    return Fail("field '%s' is cut short by the end of its chunk", m_name.CText());
}

// The result is false in every case, so that callers can report and give up in one return
// statement.
bool RecordReader::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<256> what(format, args);
    va_end(args);
    ReportLoadFailure(what.CText(), m_recordStart, m_sourceName);
    return false;
}

// Reads records until the chunk has no bytes left, as no record count is stored. Records read
// before a failure stay in the table. Version 0 has no format word and keeps format 0.
bool RecordReader::ReadChunk(KeywordTableImpl& table, uint32_t version)
{
    m_recordStart = m_input.Position();
    int32_t format = 0;
    if (version == kChunkVersion) {
        if (!Fits(4, 4))
            return Fail("the record format is cut short by the end of its chunk");
        format = m_input.ReadInt32();
    } else if (version != 0) {
        return Fail("chunk version %u is not 0 or 1", version);
    }
    while (m_input.BytesLeft() > 0) {
        m_recordStart = m_input.Position();
        // Tested inside the loop, so a chunk that holds no records is accepted whatever its format
        // word says.
        if (format < 0 || format >= kRecordFormats)
            return Fail("record format %d is not 0, 1 or 2", format);
        if (!ReadRecord(table, format))
            return false;
    }
    return true;
}

bool RecordReader::ReadRecord(KeywordTableImpl& table, int32_t format)
{
    // Cleared first, so that a record cut short before its name is not reported under the name of
    // the record before it.
    m_name = Symbol();
    if (!Need(2, 1))
        return false;
    uint8_t code = m_input.ReadUInt8();
    uint8_t flags = m_input.ReadUInt8();
    if (!Need(2, 2))
        return false;
    m_name = m_input.ReadSymbolRef();
    int32_t count = 1;
    if (flags & kArrayFlag) {
        if (!Need(4, 4))
            return false;
        count = m_input.ReadInt32();
        // The size checks turn the count into an unsigned number, so a negative one has to be
        // refused before them.
        if (count < 0)
            return Fail("field '%s' has a count of %d", m_name.CText(), count);
    }
    Form form = FormOf(code, format);
    if (form == Form::None)
        return Fail("field '%s' has the element type %u, which record format %d does not hold", m_name.CText(),
                    unsigned(code), format);
    // The values are gathered in a nameless field and handed to the table only when the whole
    // record has been read. A failing record therefore neither adds a field nor disturbs an
    // existing one of its name. When a name occurs twice in a chunk, the later record wins.
    KeywordField staged;
    if (!ReadValues(staged, form, count))
        return false;
    // The next record starts at a multiple of 4: an array of three int8 values takes 4 + 4 + 3 =
    // 11 bytes from an aligned start, and 1 byte is skipped.
    m_input.Align(kRecordAlignment);
    table.FindOrAdd(m_name).TakeValues(staged);
    return true;
}

// Turns the stored form into one of the current element types, so older forms vanish on loading: a
// Vec3 becomes a float field of 3 elements, the shape GetVec3 takes, and symbol texts become
// symbols.
bool RecordReader::ReadValues(KeywordField& staged, Form form, int32_t count)
{
    switch (form) {
    case Form::Floats:
        return ReadNumbers<float>(staged, KeywordType::Float, count,
                                  [this](float* values, uint32_t n) { m_input.ReadFloats(values, n); });
    case Form::Vec3:
        // The stored count is of vectors, not floats; a record without the array flag has the
        // count 1 and passes.
        if (count != 1)
            return Fail("vector field '%s' has %d elements instead of 1", m_name.CText(), count);
        return ReadNumbers<float>(staged, KeywordType::Float, 3,
                                  [this](float* values, uint32_t n) { m_input.ReadFloats(values, n); });
    case Form::Int8s:
        return ReadNumbers<int8_t>(staged, KeywordType::Int8, count,
                                   [this](int8_t* values, uint32_t n) { m_input.Read(values, n); });
    case Form::Int16s:
        return ReadNumbers<int16_t>(staged, KeywordType::Int16, count,
                                    [this](int16_t* values, uint32_t n) { m_input.ReadInt16s(values, n); });
    case Form::Int32s:
        return ReadNumbers<int32_t>(staged, KeywordType::Int32, count,
                                    [this](int32_t* values, uint32_t n) { m_input.ReadInt32s(values, n); });
    case Form::SymbolPositions:
        // A position takes 2 bytes in the chunk, whatever the size of a Symbol in memory.
        if (!Need(uint64_t(count) * 2, 2))
            return false;
        {
            Symbol* symbols = AllocDefault<Symbol>(staged, KeywordType::Symbol, count);
            for (int32_t i = 0; i < count; ++i)
                symbols[i] = m_input.ReadSymbolRef();
        }
        return true;
    case Form::SymbolTexts: return ReadSymbolTexts(staged, count);
    case Form::WStrings: return ReadWStrings(staged, count);
    case Form::None: break;
    }
    return false;
}

template <typename T, typename ReadMany>
bool RecordReader::ReadNumbers(KeywordField& staged, KeywordType type, int32_t count, ReadMany readMany)
{
    // The count is widened before multiplying: 2^30 elements of 4 bytes make 2^32, which would
    // wrap to 0 in 32 bits and pass the check. The size of T serves as both the stored size and
    // the alignment.
    if (!Need(uint64_t(count) * sizeof(T), sizeof(T)))
        return false;
    readMany(static_cast<T*>(staged.AllocValues(type, count)), uint32_t(count));
    return true;
}

// Elements that own something are made empty at once, so that a record failing half-way leaves a field
// that can be destroyed.
template <typename T>
T* RecordReader::AllocDefault(KeywordField& staged, KeywordType type, int32_t count)
{
    T* values = static_cast<T*>(staged.AllocValues(type, count));
    for (int32_t i = 0; i < count; ++i)
        new (values + i) T();
    return values;
}

bool RecordReader::ReadSymbolTexts(KeywordField& staged, int32_t count)
{
    // Each text takes at least its NUL.
    if (!Need(uint64_t(count), 1))
        return false;
    Symbol* symbols = AllocDefault<Symbol>(staged, KeywordType::Symbol, count);
    String text;
    for (int32_t i = 0; i < count; ++i) {
        // The check ahead of the loop covers only the shortest possible texts. With 3 texts and 10
        // bytes left it passes, yet a first text of 9 characters and its NUL uses up all 10, and
        // the second must fail here.
        if (!Need(1, 1))
            return false;
        m_input.ReadString(text);
        symbols[i] = Symbol::FromString(text);
    }
    return true;
}

bool RecordReader::ReadWStrings(KeywordField& staged, int32_t count)
{
    // Each text takes at least its int32 unit count.
    if (!Need(uint64_t(count) * 4, 4))
        return false;
    WString* texts = AllocDefault<WString>(staged, KeywordType::WString, count);
    for (int32_t i = 0; i < count; ++i) {
        // The length of a text is known only once its unit count is read, so the result of
        // ReadWString is relied on here instead of a Need for each element.
        if (!m_input.ReadWString(texts[i]))
            return Fail("field '%s' is cut short by the end of its chunk", m_name.CText());
    }
    return true;
}

} // namespace

// A table without fields still gives a chunk holding just the format word, which Load reads back
// as no records. Fields go out in insertion order, so loading into an empty table restores that
// order.
bool KeywordTable::Save(ChunkOutput& output) const
{
    output.BeginDefaultChunk(kChunkVersion);
    output.WriteInt32(kRecordFormat);
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        const KeywordField& field = *GetField(i);
        // A field without a type holds nothing, and no reader knows its type code.
        if (field.Type() != KeywordType::Empty)
            WriteRecord(output, field);
    }
    output.EndChunk();
    return true;
}

bool KeywordTable::Load(ResourceInput& input, const char* sourceName)
{
    // Done before anything is read, so that no other handle sees the loaded fields and m_body is
    // not null below, even for a handle that was released. It also happens when the header then
    // turns out to be bad.
    MakeUnique();
    ChunkHeader header;
    uint32_t start = input.Position();
    // This return comes before a chunk has been entered, so it must not go through LeaveChunk.
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header)) {
        ReportLoadFailure("no whole chunk header", start, sourceName);
        return false;
    }
    RecordReader reader(input, sourceName);
    bool read = reader.ReadChunk(*m_body, header.version);
    // Gives back the spare room left by appending fields one at a time; after a failed read the
    // table keeps it.
    if (read)
        m_body->Compact();
    // Runs after a failed read as well, so that the caller can go on with whatever follows the
    // chunk.
    input.LeaveChunk();
    return read;
}

} // namespace vyk
