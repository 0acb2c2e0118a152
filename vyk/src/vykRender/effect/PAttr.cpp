/*
 * Builds attribute sets in single blocks of memory and moves their parameters to and from keyword
 * tables. CreateIn places the clones with the same ReserveSelf walk that BlockSize sizes the block
 * with, so both must see the same prototypes in the same order. Read and Write go through
 * parameter records: an attribute describes itself, the records are filled from the table or
 * written to it, and on reading SetParams takes them back. The enabled flags then decide the
 * presence string, the presence bits and the event count, and MaskAccepts matches that string
 * against a mask.
 */
#include "vykRender/effect/PAttr.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <new>

namespace vyk {

namespace {

// Elements of the float field each parameter type is written as; 0 for the single-valued types.
int32_t FloatCount(PAttrParamType type)
{
    switch (type) {
    case PAttrParamType::FloatPair:
        return 2;
    case PAttrParamType::Vector:
        return 3;
    case PAttrParamType::Float4:
        return 4;
    default:
        return 0;
    }
}

// Joins the parts without a separator, so key must already end in ".": "A.B." and "TC" give
// "A.B.TC".
Symbol KeyOf(const String& key, const String& name)
{
    String text = key;
    text += name;
    return Symbol::FromString(text);
}

// The parameter's value from the table; false when its field is missing, mistyped or short.
bool ReadParam(const KeywordTable& table, const Symbol& key, PAttrParam& param)
{
    switch (param.type) {
    case PAttrParamType::Bool: {
        int8_t flag = 0;
        if (!table.GetInt8(key, flag))
            return false;
        // The flag covers only the low byte of word 0, so the whole value is cleared first to
        // leave no old bits in the rest.
        param.value = PAttrValue{};
        param.value.flag = flag != 0;
        return true;
    }
    case PAttrParamType::Int:
        return table.GetInt32(key, param.value.integer);
    case PAttrParamType::Float:
        return table.GetFloat(key, param.value.floats[0]);
    case PAttrParamType::Text:
        return table.GetString(key, param.valueText);
    default:
        break;
    }
    // Each element is read only after the one before it was found; the value changes only when all were.
    PAttrValue read{};
    // The array types arrive here, and k picks the element within one field: a Vector reads
    // elements 0, 1 and 2 of the same key.
    for (int32_t k = 0; k < FloatCount(param.type); ++k) {
        if (!table.GetFloat(key, read.floats[k], k))
            return false;
    }
    param.value = read;
    return true;
}

// Uses the same field type for each kind as ReadParam; the two must change together or written
// definitions no longer read back.
void WriteParam(KeywordTable& table, const Symbol& key, const PAttrParam& param)
{
    switch (param.type) {
    case PAttrParamType::Bool:
        table.SetInt8(key, param.value.flag ? 1 : 0);
        return;
    case PAttrParamType::Int:
        table.SetInt32(key, param.value.integer);
        return;
    case PAttrParamType::Float:
        table.SetFloat(key, param.value.floats[0]);
        return;
    case PAttrParamType::Text:
        table.SetString(key, param.valueText);
        return;
    default:
        break;
    }
    const float* floats = param.value.floats;
    table.SetFloats(key, floats, floats + FloatCount(param.type));
}

// Rounds size up to a multiple of alignment: 13 with 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
int32_t AlignUp(int32_t size, size_t alignment)
{
    const int32_t a = static_cast<int32_t>(alignment);
    return (size + a - 1) / a * a;
}

} // namespace

void PAttrParam::Resize(Array<PAttrParam>& params, int32_t count)
{
    while (params.Count() > count)
        params.RemoveLast();
    while (params.Count() < count)
        params.Add(PAttrParam());
}

// Leaves defaultText and valueText alone, so a Text parameter needs them filled separately.
void PAttrParam::Set(PAttrParamType kind, const char* paramName, const char* text, const PAttrValue& current)
{
    type = kind;
    name = String::FromText(paramName);
    description = String::FromText(text);
    defaultValue = current;
    value = current;
}

void PAttr::CollectTypes(EffectTypeRefs&) const {}

int32_t PAttr::Reserve(int32_t& size, int32_t bytes, bool holdsVectors)
{
    return ReserveAligned(size, bytes, holdsVectors ? VectorAlignment() : int32_t(alignof(void*)));
}

// With size 20, bytes 12 and alignment 16, size moves up to 32, 32 is returned and size ends at
// 44.
int32_t PAttr::ReserveAligned(int32_t& size, int32_t bytes, int32_t alignment)
{
    size = AlignUp(size, size_t(alignment));
    const int32_t offset = size;
    size += bytes;
    return offset;
}

int32_t PAttr::VectorAlignment()
{
    return static_cast<int32_t>(Allocator::Default()->GetAlignment());
}

// With 8-byte pointers a set of three has its pointers at 8 and its first clone at 32 or later.
int32_t PAttrSet::HeaderSize(int32_t count)
{
    return kItemsOffset + count * static_cast<int32_t>(sizeof(PAttr*));
}

int32_t PAttrSet::BlockSize(PAttr* const* prototypes, int32_t count)
{
    int32_t size = HeaderSize(count);
    for (int32_t i = 0; i < count; ++i)
        prototypes[i]->ReserveSelf(size);
    return size;
}

PAttrSet* PAttrSet::Create(PAttr* const* prototypes, int32_t count)
{
    void* block = Alloc(static_cast<size_t>(BlockSize(prototypes, count)), AllocKind::EffectType);
    if (!block)
        return nullptr;
    return CreateIn(block, prototypes, count);
}

// The offsets count from the start of memory, so a clone is aligned only if memory itself has the
// strictest alignment its prototypes ask for.
PAttrSet* PAttrSet::CreateIn(void* memory, PAttr* const* prototypes, int32_t count)
{
    PAttrSet* set = ::new (memory) PAttrSet();
    set->m_count = count;
    char* block = static_cast<char*>(memory);
    int32_t size = HeaderSize(count);
    for (int32_t i = 0; i < count; ++i) {
        const PAttr* prototype = prototypes[i];
        // ReserveSelf returns this clone's offset and also moves size past it, so it must run
        // exactly once for each prototype.
        PAttr* clone = prototype->Clone(block + prototype->ReserveSelf(size));
        set->Items()[i] = clone;
        // An attribute that is always on has no enable key for Read to set it by, so it is
        // switched on here whatever its prototype says.
        if (clone)
            clone->enabled = prototype->GetFlags() == PAttr::kAlwaysEnabled || prototype->enabled;
    }
    return set;
}

void PAttrSet::Free(PAttrSet* set)
{
    if (!set)
        return;
    // The clones lie inside the block, so they must be ended before its memory is given back.
    set->Destroy();
    vyk::Free(set);
}

void PAttrSet::Destroy()
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (PAttr* item = Items()[i])
            item->~PAttr();
        // A cleared slot makes a second Destroy harmless and lets the other methods pass over it.
        Items()[i] = nullptr;
    }
}

void PAttrSet::Read(const KeywordTable& table, const String& prefix)
{
    for (int32_t i = 0; i < m_count; ++i) {
        PAttr* item = Items()[i];
        if (!item)
            continue;
        String key = prefix;
        key += item->GetName();
        if (item->GetFlags() != PAttr::kAlwaysEnabled) {
            int8_t flag = 0;
            if (!table.GetInt8(Symbol::FromString(key), flag)) {
                // A missing enable key turns the attribute off and leaves its parameters as they
                // were; a key holding 0 also turns it off, but its parameters are still read.
                item->enabled = false;
                continue;
            }
            item->enabled = flag != 0;
        }
        key.AppendCText(".");
        Array<PAttrParam> params(AllocKind::EffectType);
        item->DescribeParams(params);
        for (PAttrParam& param : params) {
            if (!ReadParam(table, KeyOf(key, param.name), param)) {
                // A failed read falls back to the described default, not to the value the
                // attribute held before.
                param.value = param.defaultValue;
                param.valueText = param.defaultText;
            }
        }
        item->SetParams(params);
    }
}

// Parameters of disabled attributes are written too, so their settings survive being switched off.
void PAttrSet::Write(KeywordTable& table, const String& prefix) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        const PAttr* item = Items()[i];
        if (!item)
            continue;
        String key = prefix;
        key += item->GetName();
        if (item->GetFlags() != PAttr::kAlwaysEnabled)
            table.SetInt8(Symbol::FromString(key), item->enabled ? 1 : 0);
        key.AppendCText(".");
        Array<PAttrParam> params(AllocKind::EffectType);
        item->DescribeParams(params);
        for (const PAttrParam& param : params)
            WriteParam(table, KeyOf(key, param.name), param);
    }
}

// Null slots give '0' rather than being skipped, which keeps character i tied to attribute i as
// masks expect: on, off, on gives "101".
String PAttrSet::GetPresence()
{
    String presence;
    for (int32_t i = 0; i < m_count; ++i) {
        PAttr* item = Items()[i];
        const bool on = item && item->enabled;
        if (on)
            item->Prepare();
        presence.AppendFill(1, on ? '1' : '0');
    }
    return presence;
}

void PAttrSet::CollectTypes(EffectTypeRefs& out) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (IsEnabled(i))
            Items()[i]->CollectTypes(out);
    }
}

void PAttrSet::ReleaseTypes()
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (PAttr* item = Items()[i])
            item->ReleaseTypes();
    }
}

void PAttrSet::GetPresenceBits(uint32_t* words, int32_t wordCount) const
{
    for (int32_t w = 0; w < wordCount; ++w)
        words[w] = 0;
    // Attribute 37 sets bit 5 of word 1; attributes beyond the last word are left out.
    for (int32_t i = 0; i < m_count && i < wordCount * 32; ++i) {
        if (IsEnabled(i))
            words[i / 32] |= 1u << (i % 32);
    }
}

int32_t PAttrSet::CountEventUsers() const
{
    int32_t users = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        if (IsEnabled(i) && Items()[i]->UsesEvent())
            ++users;
    }
    return users;
}

// Mask "1x0" accepts "100" and "110" but not "111". Presence characters beyond the mask's end are
// not looked at, so an empty mask accepts everything.
bool MaskAccepts(const String& mask, const String& presence)
{
    for (uint32_t j = 0; j < mask.Length(); ++j) {
        const char wanted = mask[j];
        if (wanted == 'x')
            continue;
        if (j >= presence.Length() || presence[j] != wanted)
            return false;
    }
    return true;
}

} // namespace vyk
