/*
 * Stores named fields, each an array of one element type, behind a handle whose copies share a
 * body until one of them writes. KeywordTable is that handle: typed reads go through FindTyped,
 * and writes call MakeUnique first, so other handles do not see the change. KeywordTableImpl keeps
 * the fields in the order they were added and finds them by a scan or, when there are many, by an
 * index built on demand. KeywordField keeps small contents inside itself and larger ones in a heap
 * block. Setters build the new values in a separate field and then move them in.
 */
#include "vykFile/tables/KeywordTable.h"

#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace vyk {

// An out-of-line block: the element count, then the elements from kBlockHeader on, aligned for the widest
// element.
struct KeywordField::Block {
    // The field's own count is a single byte that then holds the marker kOutOfLine, so the real
    // count stands here.
    int32_t count;
};

namespace {

// Large enough for the count and a multiple of the strictest alignment: if WString aligns to 8,
// the elements start at byte 8 and four bytes after the count are padding.
constexpr size_t kBlockHeader = alignof(WString) > sizeof(int32_t) ? alignof(WString) : sizeof(int32_t);

// A colour byte is component * (256 - 2^-15), truncated, so that 1.0 gives 255.
constexpr float kColorToByte = 256.0f - 1.0f / 32768.0f;
// Reading and writing a colour again gives the same byte: 128 reads as about 0.502, which times
// kColorToByte is about 128.5 and is cut to 128.
constexpr float kByteToColor = 1.0f / 255.0f;

// Constructs the copies in raw memory. The target must hold no live elements, as they would be
// overwritten without being destroyed.
template <typename T>
void CopyElements(void* to, const void* from, int32_t count)
{
    const T* source = static_cast<const T*>(from);
    T* target = static_cast<T*>(to);
    for (int32_t i = 0; i < count; ++i)
        new (target + i) T(source[i]);
}

// Freeing a block runs no destructors, so element types that have one must be destroyed first;
// FreeValues does this for Symbol and WString.
template <typename T>
void DestroyElements(void* values, int32_t count)
{
    T* elements = static_cast<T*>(values);
    for (int32_t i = 0; i < count; ++i)
        elements[i].~T();
}

// An empty or reversed range counts as 0. For int32 elements, 12 bytes give 3.
int32_t RangeCount(const void* first, const void* last, size_t elementSize)
{
    ptrdiff_t bytes = static_cast<const char*>(last) - static_cast<const char*>(first);
    return bytes > 0 ? static_cast<int32_t>(static_cast<size_t>(bytes) / elementSize) : 0;
}

// The output is left alone on failure, so a caller can put its default there beforehand. T must be
// the field's real element type, which the getters ensure through FindTyped.
template <typename T>
bool ReadElement(const KeywordField* field, int32_t index, T& out)
{
    if (!field || index < 0 || index >= field->Count())
        return false;
    out = static_cast<const T*>(field->Values())[index];
    return true;
}

// Null means that there is no such field; an empty field gives a count of 0 with a pointer that is
// not null. The pointer leads into the field's own storage, so it must not be kept across a change
// of the table.
template <typename T>
const T* ElementsOf(const KeywordField* field, int32_t& count)
{
    if (!field) {
        count = 0;
        return nullptr;
    }
    count = field->Count();
    return static_cast<const T*>(field->Values());
}

uint8_t ColorByte(float component)
{
    // Held to [0, 1] (NaN reads 0): a component outside would not fit a byte.
    float held = component > 0.0f ? (component < 1.0f ? component : 1.0f) : 0.0f;
    // The cast cuts off the fraction: 0.5 gives 127.99998 and so 127.
    return static_cast<uint8_t>(held * kColorToByte);
}

// Empty has no row, so its lookup gives null and its element size is 0. A new element type needs a
// row here, and cases in CopyValues and FreeValues if it has a destructor.
constexpr KeywordTypeInfo kTypeInfos[] = {
    {KeywordType::Float, sizeof(float), "float", "float"},
    {KeywordType::Int8, sizeof(int8_t), "int8", "int8"},
    {KeywordType::Int16, sizeof(int16_t), "int16", "int16"},
    {KeywordType::Int32, sizeof(int32_t), "int32", "int32"},
    {KeywordType::Symbol, sizeof(Symbol), "string", "symbol"},
    {KeywordType::WString, sizeof(WString), "wstring", "wstring"},
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// KeywordTypeInfo

const KeywordTypeInfo* KeywordTypeInfo::Of(KeywordType type)
{
    for (const KeywordTypeInfo& info : kTypeInfos) {
        if (info.type == type)
            return &info;
    }
    return nullptr;
}

const KeywordTypeInfo* KeywordTypeInfo::OfWord(const char* text, size_t length)
{
    // The view carries its length, so the text needs no terminator. Only the exact word matches,
    // case included.
    const std::string_view word(text, length);
    for (const KeywordTypeInfo& info : kTypeInfos) {
        // Either spelling will do: "string" and "symbol" both find the Symbol row.
        if (word == info.word || word == info.label)
            return &info;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// KeywordField

size_t KeywordField::ElementSize(KeywordType type)
{
    const KeywordTypeInfo* info = KeywordTypeInfo::Of(type);
    return info ? info->elementSize : 0;
}

KeywordField::KeywordField(const KeywordField& other) : m_name(other.m_name)
{
    CopyValues(other);
}

KeywordField::KeywordField(KeywordField&& other) noexcept
    : m_name(std::move(other.m_name)), m_type(other.m_type), m_count(other.m_count), m_payload(other.m_payload)
{
    // The payload was taken over byte for byte, inline elements included. The source is therefore
    // marked Empty without destroying anything, or the elements would be destroyed twice. This
    // requires element types that hold no pointer into themselves.
    other.m_type = static_cast<uint8_t>(KeywordType::Empty);
    other.m_count = 0;
    other.m_payload = Payload{};
}

KeywordField& KeywordField::operator=(const KeywordField& other)
{
    if (this != &other) {
        m_name = other.m_name;
        CopyValues(other);
    }
    return *this;
}

KeywordField& KeywordField::operator=(KeywordField&& other) noexcept
{
    if (this != &other) {
        m_name = std::move(other.m_name);
        TakeValues(other);
    }
    return *this;
}

int32_t KeywordField::Count() const
{
    return m_count == kOutOfLine ? m_payload.block->count : m_count;
}

const void* KeywordField::Values() const
{
    if (IsInline())
        return m_payload.bytes;
    return reinterpret_cast<const unsigned char*>(m_payload.block) + kBlockHeader;
}

void* KeywordField::MutableValues()
{
    return const_cast<void*>(Values());
}

// Drops the old values and returns raw room for new ones. Type and count are set at once, so the
// caller must construct all elements before the field is read, freed or destroyed. Values to be
// copied in must not lie in this field, as they are gone by then.
void* KeywordField::AllocValues(KeywordType type, int32_t count)
{
    FreeValues();
    size_t elementSize = ElementSize(type);
    // For a type without a size the field stays Empty; the pointer is returned only so that it is
    // not null.
    if (elementSize == 0)
        return m_payload.bytes;
    if (count < 0)
        count = 0;
    m_type = static_cast<uint8_t>(type);
    size_t bytes = elementSize * static_cast<size_t>(count);
    // Elements take at least one byte, so an inline count is at most kInlineBytes. That must stay
    // below kOutOfLine, or Count would take an inline count for the marker. A count of 0 is inline
    // too and needs no block.
    if (bytes <= kInlineBytes) {
        m_count = static_cast<uint8_t>(count);
        return m_payload.bytes;
    }
    // 100 int32 values take 400 bytes plus the header.
    auto* block = static_cast<Block*>(Alloc(kBlockHeader + bytes, AllocKind::Keyword));
    block->count = count;
    m_payload.block = block;
    m_count = kOutOfLine;
    return MutableValues();
}

void KeywordField::CopyValues(const KeywordField& other)
{
    // AllocValues would free the very values that are about to be copied.
    if (this == &other)
        return;
    int32_t count = other.Count();
    void* values = AllocValues(other.Type(), count);
    // Symbol and WString need their copy constructors; the number types are copied as bytes. The
    // field's name is not touched.
    switch (other.Type()) {
    case KeywordType::Symbol: CopyElements<Symbol>(values, other.Values(), count); break;
    case KeywordType::WString: CopyElements<WString>(values, other.Values(), count); break;
    case KeywordType::Empty: break;
    default: std::memcpy(values, other.Values(), ElementSize(other.Type()) * static_cast<size_t>(count)); break;
    }
}

void KeywordField::TakeValues(KeywordField& other)
{
    if (this == &other)
        return;
    // The old block must be freed before the payload that points to it is overwritten. After that
    // the values change owner without allocation, and the other field is left Empty with nothing
    // to free.
    FreeValues();
    m_type = other.m_type;
    m_count = other.m_count;
    m_payload = other.m_payload;
    other.m_type = static_cast<uint8_t>(KeywordType::Empty);
    other.m_count = 0;
    other.m_payload = Payload{};
}

void KeywordField::FreeValues()
{
    // The order matters: type and count are needed to destroy the elements, the elements must go
    // before their block, and the reset comes last. It makes a second call harmless.
    if (Type() == KeywordType::Symbol)
        DestroyElements<Symbol>(MutableValues(), Count());
    else if (Type() == KeywordType::WString)
        DestroyElements<WString>(MutableValues(), Count());
    if (!IsInline())
        Free(m_payload.block);
    m_type = static_cast<uint8_t>(KeywordType::Empty);
    m_count = 0;
    m_payload = Payload{};
}

// ---------------------------------------------------------------------------------------------------------
// KeywordTableImpl

KeywordTableImpl::KeywordTableImpl(const KeywordTableImpl& other) : TaggedRefCount(other), m_fields(AllocKind::Keyword)
{
    // Only the fields are copied; the index of the new body is left for PositionOf to build when a
    // lookup needs it.
    m_fields.Reserve(other.m_fields.Count());
    for (const KeywordField& field : other.m_fields)
        m_fields.Add(field);
}

// Up to kScannedFields fields are compared one by one and no index is kept. Beyond that the name's
// symbol index is looked up in m_positions.
int32_t KeywordTableImpl::PositionOf(const Symbol& name) const
{
    if (m_fields.Count() <= kScannedFields) {
        for (int32_t i = 0; i < m_fields.Count(); ++i) {
            if (m_fields[i].Name() == name)
                return i;
        }
        return -1;
    }
    // Brings the index up to date with the fields added since the last lookup: with 20 indexed and
    // 23 present, positions 20 to 22 are entered. A lookup on a const table can therefore still
    // write to its body.
    for (; m_indexedCount < m_fields.Count(); ++m_indexedCount)
        m_positions.InsertNear(m_positions.end(), m_fields[m_indexedCount].Name().Index(), m_indexedCount);
    return m_positions.FindValue(name.Index(), -1);
}

const KeywordField* KeywordTableImpl::Find(const Symbol& name) const
{
    int32_t position = PositionOf(name);
    return position < 0 ? nullptr : &m_fields[position];
}

KeywordField& KeywordTableImpl::FindOrAdd(const Symbol& name)
{
    int32_t position = PositionOf(name);
    if (position >= 0)
        return m_fields[position];
    // Adding may move the fields in memory, so references obtained earlier no longer hold. The new
    // field is Empty, and the next indexed lookup enters it.
    m_fields.Add(KeywordField(name));
    return m_fields.Last();
}

void KeywordTableImpl::Clear()
{
    m_fields.Clear();
    m_positions.Clear();
    m_indexedCount = 0;
}

void KeywordTableImpl::Remove(const Symbol& name)
{
    // Runs backwards, so that the fields moving up after a removal are ones already checked.
    for (int32_t i = m_fields.Count() - 1; i >= 0; --i) {
        if (m_fields[i].Name() == name)
            m_fields.RemoveAt(i);
    }
    // The fields after it moved up.
    m_positions.Clear();
    // Zero makes the next indexed lookup enter all the fields again.
    m_indexedCount = 0;
}

void KeywordTableImpl::Compact()
{
    // Moves the fields into an array without spare room. They keep their positions, so the index
    // stays valid, but their addresses change.
    if (m_fields.Capacity() == m_fields.Count())
        return;
    Array<KeywordField> exact(AllocKind::Keyword);
    exact.Reserve(m_fields.Count());
    for (KeywordField& field : m_fields)
        exact.Add(std::move(field));
    m_fields.Swap(exact);
}

// ---------------------------------------------------------------------------------------------------------
// KeywordTable: handle life

KeywordTable::KeywordTable() : m_body(new KeywordTableImpl) {}
KeywordTable::KeywordTable(const KeywordTable& other) = default;
KeywordTable::KeywordTable(KeywordTable&& other) noexcept = default;
KeywordTable& KeywordTable::operator=(const KeywordTable& other) = default;
KeywordTable& KeywordTable::operator=(KeywordTable&& other) noexcept = default;
KeywordTable::~KeywordTable() = default;

void KeywordTable::Release()
{
    // The handle is left without a body: reads then find nothing, and the next write makes a new
    // one.
    m_body.Release();
}

// Must come before every change. A missing body is created, a shared one is copied, and one that
// this handle alone holds is kept as it is.
void KeywordTable::MakeUnique()
{
    if (!m_body)
        m_body = new KeywordTableImpl;
    else if (m_body->GetRefCount() > 1)
        m_body = new KeywordTableImpl(*m_body);
}

const KeywordField* KeywordTable::FindTyped(const Symbol& name, KeywordType type) const
{
    if (!m_body)
        return nullptr;
    const KeywordField* field = m_body->Find(name);
    // There is no conversion between types: an Int32 field read with GetInt8 counts as missing.
    return field && field->Type() == type ? field : nullptr;
}

KeywordField& KeywordTable::FieldForWrite(const Symbol& name)
{
    MakeUnique();
    return m_body->FindOrAdd(name);
}

// ---------------------------------------------------------------------------------------------------------
// Typed reads

bool KeywordTable::GetInt8(const Symbol& name, int8_t& out, int32_t index) const
{
    return ReadElement(FindTyped(name, KeywordType::Int8), index, out);
}

bool KeywordTable::GetInt16(const Symbol& name, int16_t& out, int32_t index) const
{
    return ReadElement(FindTyped(name, KeywordType::Int16), index, out);
}

bool KeywordTable::GetInt32(const Symbol& name, int32_t& out, int32_t index) const
{
    return ReadElement(FindTyped(name, KeywordType::Int32), index, out);
}

bool KeywordTable::GetFloat(const Symbol& name, float& out, int32_t index) const
{
    return ReadElement(FindTyped(name, KeywordType::Float), index, out);
}

bool KeywordTable::GetSymbol(const Symbol& name, Symbol& out, int32_t index) const
{
    return ReadElement(FindTyped(name, KeywordType::Symbol), index, out);
}

// Strings are stored as symbols, so this also reads what SetSymbol wrote.
bool KeywordTable::GetString(const Symbol& name, String& out, int32_t index) const
{
    Symbol symbol;
    if (!GetSymbol(name, symbol, index))
        return false;
    out.AssignSymbol(symbol);
    return true;
}

bool KeywordTable::GetWString(const Symbol& name, WString& out, int32_t index) const
{
    return ReadElement(FindTyped(name, KeywordType::WString), index, out);
}

const int8_t* KeywordTable::GetInt8Array(const Symbol& name, int32_t& count) const
{
    return ElementsOf<int8_t>(FindTyped(name, KeywordType::Int8), count);
}

const int16_t* KeywordTable::GetInt16Array(const Symbol& name, int32_t& count) const
{
    return ElementsOf<int16_t>(FindTyped(name, KeywordType::Int16), count);
}

const int32_t* KeywordTable::GetInt32Array(const Symbol& name, int32_t& count) const
{
    return ElementsOf<int32_t>(FindTyped(name, KeywordType::Int32), count);
}

const float* KeywordTable::GetFloatArray(const Symbol& name, int32_t& count) const
{
    return ElementsOf<float>(FindTyped(name, KeywordType::Float), count);
}

const Symbol* KeywordTable::GetSymbolArray(const Symbol& name, int32_t& count) const
{
    return ElementsOf<Symbol>(FindTyped(name, KeywordType::Symbol), count);
}

const WString* KeywordTable::GetWStringArray(const Symbol& name, int32_t& count) const
{
    return ElementsOf<WString>(FindTyped(name, KeywordType::WString), count);
}

bool KeywordTable::GetStrings(const Symbol& name, Array<String>& out) const
{
    int32_t count = 0;
    const Symbol* symbols = GetSymbolArray(name, count);
    // Null only for a missing field or one of another type; an empty symbol field succeeds and
    // empties the output.
    if (!symbols)
        return false;
    out.Clear();
    out.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        out.Add(String::FromSymbol(symbols[i]));
    return true;
}

bool KeywordTable::GetVec3(const Symbol& name, Vec3& out) const
{
    int32_t count = 0;
    const float* values = GetFloatArray(name, count);
    // A missing field has a count of 0, so this check covers it as well and the null pointer is
    // never read.
    if (count != 3)
        return false;
    out.Set(values[0], values[1], values[2]);
    return true;
}

bool KeywordTable::GetColor(const Symbol& name, Vec4& out) const
{
    int32_t count = 0;
    const int8_t* values = GetInt8Array(name, count);
    // Three bytes are a colour with alpha 1; with four or more the fourth is the alpha and the
    // rest is ignored.
    if (count < 3)
        return false;
    // Through uint8_t, because the bytes are stored signed: -1 stands for 255 and reads as 1.0,
    // where a direct cast would give a negative colour.
    auto component = [values](int i) { return static_cast<float>(static_cast<uint8_t>(values[i])) * kByteToColor; };
    out.Set(component(0), component(1), component(2), count == 3 ? 1.0f : component(3));
    return true;
}

bool KeywordTable::GetBool(const Symbol& name) const
{
    int8_t value = 0;
    // A missing field, one of another type and a stored 0 all read as false.
    return GetInt8(name, value) && value != 0;
}

int32_t KeywordTable::GetFieldCount() const
{
    return m_body ? m_body->Fields().Count() : 0;
}

const KeywordField* KeywordTable::GetField(int32_t index) const
{
    if (!m_body || index < 0 || index >= m_body->Fields().Count())
        return nullptr;
    return m_body->Fields().At(index);
}

// ---------------------------------------------------------------------------------------------------------
// Typed writes. Each stages the new values first, then finds the field: finding may move the fields, and
// the values given may be elements of this very table.

void KeywordTable::SetInt8(const Symbol& name, int8_t value)
{
    // The single value is passed as a range of one element; the other single setters do the same.
    SetInt8s(name, &value, &value + 1);
}

void KeywordTable::SetInt16(const Symbol& name, int16_t value)
{
    SetInt16s(name, &value, &value + 1);
}

void KeywordTable::SetInt32(const Symbol& name, int32_t value)
{
    SetInt32s(name, &value, &value + 1);
}

void KeywordTable::SetFloat(const Symbol& name, float value)
{
    SetFloats(name, &value, &value + 1);
}

void KeywordTable::SetSymbol(const Symbol& name, const Symbol& value)
{
    SetSymbols(name, &value, &value + 1);
}

void KeywordTable::SetWString(const Symbol& name, const WString& value)
{
    SetWStrings(name, &value, &value + 1);
}

void KeywordTable::SetString(const Symbol& name, const String& value)
{
    SetStrings(name, &value, &value + 1);
}

// T and the type must belong together: the storage is sized by the type but filled with elements
// of T.
template <typename T>
void KeywordTable::SetRange(const Symbol& name, KeywordType type, const T* first, const T* last)
{
    int32_t count = RangeCount(first, last, sizeof(T));
    KeywordField staged;
    CopyElements<T>(staged.AllocValues(type, count), first, count);
    // Old values go together with their type, so a field can change its type by being set again.
    // The staged field has no name, and the target keeps its own.
    FieldForWrite(name).TakeValues(staged);
}

void KeywordTable::SetInt8s(const Symbol& name, const int8_t* first, const int8_t* last)
{
    SetRange(name, KeywordType::Int8, first, last);
}

void KeywordTable::SetInt16s(const Symbol& name, const int16_t* first, const int16_t* last)
{
    SetRange(name, KeywordType::Int16, first, last);
}

void KeywordTable::SetInt32s(const Symbol& name, const int32_t* first, const int32_t* last)
{
    SetRange(name, KeywordType::Int32, first, last);
}

void KeywordTable::SetFloats(const Symbol& name, const float* first, const float* last)
{
    SetRange(name, KeywordType::Float, first, last);
}

void KeywordTable::SetSymbols(const Symbol& name, const Symbol* first, const Symbol* last)
{
    SetRange(name, KeywordType::Symbol, first, last);
}

void KeywordTable::SetWStrings(const Symbol& name, const WString* first, const WString* last)
{
    SetRange(name, KeywordType::WString, first, last);
}

void KeywordTable::SetStrings(const Symbol& name, const String* first, const String* last)
{
    int32_t count = RangeCount(first, last, sizeof(String));
    KeywordField staged;
    auto* symbols = static_cast<Symbol*>(staged.AllocValues(KeywordType::Symbol, count));
    // The staged storage is raw, so each symbol is constructed in place, not assigned.
    for (int32_t i = 0; i < count; ++i)
        new (symbols + i) Symbol(Symbol::FromString(first[i]));
    FieldForWrite(name).TakeValues(staged);
}

void KeywordTable::SetVec3(const Symbol& name, const Vec3& value)
{
    float values[3] = {value.x, value.y, value.z};
    SetFloats(name, values, values + 3);
}

void KeywordTable::SetColor(const Symbol& name, const Vec4& value)
{
    int8_t bytes[4] = {
        static_cast<int8_t>(ColorByte(value.x)),
        static_cast<int8_t>(ColorByte(value.y)),
        static_cast<int8_t>(ColorByte(value.z)),
        static_cast<int8_t>(ColorByte(value.w)),
    };
    // Four bytes every time, so GetColor finds the alpha here and does not fall back to 1.
    SetInt8s(name, bytes, bytes + 4);
}

void KeywordTable::SetBool(const Symbol& name, bool value)
{
    // Kept as an Int8 of 1 or 0, so GetInt8 reads it too.
    SetInt8(name, value ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------
// Whole-table operations

void KeywordTable::Clear()
{
    // Other handles that shared the body keep their fields.
    MakeUnique();
    m_body->Clear();
}

void KeywordTable::Remove(const Symbol& name)
{
    MakeUnique();
    m_body->Remove(name);
}

void KeywordTable::Merge(const KeywordTable& other)
{
    // A table merged with itself would copy every field onto itself: nothing changes.
    if (!other.m_body || other.m_body == m_body)
        return;
    MakeUnique();
    // Fields of the same name take the other table's values and type, new ones are added at the
    // end, and the rest stay. Merging b and c into a and b gives a, the other table's b, and c.
    for (const KeywordField& field : other.m_body->Fields())
        m_body->FindOrAdd(field.Name()).CopyValues(field);
    // Adding fields one at a time may leave spare capacity, which is given back here.
    m_body->Compact();
}

} // namespace vyk
