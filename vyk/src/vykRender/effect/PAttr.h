#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class EffectType;
class KeywordTable;

// The kinds of a parameter; the numbers name the keyword-table field each is written as.
enum class PAttrParamType : int32_t {
    Bool = 0,
    Int = 1,
    Float = 2,
    Text = 3,
    // Minimum and maximum: each use draws a fresh uniform value between them.
    FloatPair = 4,
    Vector = 5,
    // A colour or four factors: r, g, b, a.
    Float4 = 6,
};

// A parameter's value: a bool in the low byte of word 0, an int32 or a float in word 0, or two to four
// floats.
union PAttrValue {
    bool flag;
    int32_t integer;
    float floats[4];
    uint32_t words[4];

    static PAttrValue Floats(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
    {
        PAttrValue value{};
        value.floats[0] = a;
        value.floats[1] = b;
        value.floats[2] = c;
        value.floats[3] = d;
        return value;
    }
    static PAttrValue Int(int32_t i)
    {
        PAttrValue value{};
        value.integer = i;
        return value;
    }
    static PAttrValue Flag(bool b)
    {
        PAttrValue value{};
        value.flag = b;
        return value;
    }
};

// The description of one parameter of an attribute, as definitions write it and tools show it.
struct PAttrParam {
    PAttrParamType type = PAttrParamType::Bool;
    // As written in definitions; every name begins with "T".
    String name;
    // One line for tools.
    String description;
    PAttrValue defaultValue{};
    String defaultText;
    PAttrValue value{};
    String valueText;

    // Makes the list exactly count records long, constructing or destroying records at its end.
    static void Resize(Array<PAttrParam>& params, int32_t count);
    // Fills a record with the same default and current value.
    void Set(PAttrParamType kind, const char* paramName, const char* text, const PAttrValue& current);
    // Fills a record whose current value differs from its default.
    void Set(PAttrParamType kind, const char* paramName, const char* text, const PAttrValue& byDefault,
             const PAttrValue& current)
    {
        Set(kind, paramName, text, byDefault);
        value = current;
    }
};

// The effect types an attribute's particles may spawn.
using EffectTypeRefs = List<RefCountPtr<EffectType>>;

// One feature of an effect or of its particles with its parameters. Prototypes live in the particle
// database; every type's attribute set holds clones of them, built in place in the set's block, so an
// attribute holds only plain values, counted references and strings and is copied field by field.
class PAttr {
public:
    // Flags: an attribute that is always on has no enable key and counts as present in every set.
    static constexpr int32_t kAlwaysEnabled = 2;

    PAttr() = default;
    PAttr(const PAttr&) = default;
    PAttr& operator=(const PAttr&) = default;
    virtual ~PAttr() = default;

    // A copy of this attribute, enable state included, in the memory given; null for null memory.
    virtual PAttr* Clone(void* memory) const = 0;
    // The offset of this attribute's clone in a set's block; adds the clone's size to size.
    virtual int32_t ReserveSelf(int32_t& size) const = 0;
    // The offset of this attribute's data in an instance record; adds the data's size to size.
    virtual int32_t ReserveData(int32_t& size) const = 0;
    virtual String GetName() const = 0;
    virtual int32_t GetFlags() const = 0;
    // Whether every instance it runs in needs one event record for it.
    virtual bool UsesEvent() const = 0;
    // The set indices of the attributes this one needs; a declaration nothing enforces.
    virtual void AddRequirements(List<int32_t>& out) const = 0;
    // Resolves outside resources; called on enabled attributes while a type is finalised.
    virtual void Prepare() = 0;
    virtual void DescribeParams(Array<PAttrParam>& out) const = 0;
    // Takes the current values from records laid out as DescribeParams lays them out.
    virtual void SetParams(const Array<PAttrParam>& in) = 0;
    virtual void CollectTypes(EffectTypeRefs& out) const;
    // Drops the effect types it holds. At shutdown, so that types that spawn themselves or each other end.
    virtual void ReleaseTypes() {}

    bool enabled = false;

protected:
    // The common body of ReserveSelf and ReserveData: moves size up to the alignment an object needs (the
    // allocator's default alignment for one that holds vectors, a pointer's otherwise, for its virtual
    // table), returns it and adds bytes.
    static int32_t Reserve(int32_t& size, int32_t bytes, bool holdsVectors);
};

// An attribute set: one block holding the count, the item pointers and the clones of the prototypes at
// the offsets their ReserveSelf gave. The set owns no memory outside its block.
class PAttrSet {
public:
    // The bytes of the block for these prototypes.
    static int32_t BlockSize(PAttr* const* prototypes, int32_t count);
    // A set in a block of its own (allocation kind "Effect Type"); Free ends it.
    static PAttrSet* Create(PAttr* const* prototypes, int32_t count);
    // A set built in memory of BlockSize bytes that the caller owns; Destroy ends it.
    static PAttrSet* CreateIn(void* memory, PAttr* const* prototypes, int32_t count);
    static void Free(PAttrSet* set);

    PAttrSet(const PAttrSet&) = delete;
    PAttrSet& operator=(const PAttrSet&) = delete;

    int32_t Count() const { return m_count; }
    PAttr* Item(int32_t i) const { return Items()[i]; }
    bool IsEnabled(int32_t i) const { return Items()[i] && Items()[i]->enabled; }

    // The enable keys and parameters under prefix, which ends in ".".
    void Read(const KeywordTable& table, const String& prefix);
    void Write(KeywordTable& table, const String& prefix) const;
    // Prepares every enabled attribute and returns the set's '1'/'0' string.
    String GetPresence();
    void CollectTypes(EffectTypeRefs& out) const;
    // Every attribute's, enabled or not.
    void ReleaseTypes();
    // Bit i of the words for attribute i, 32 a word.
    void GetPresenceBits(uint32_t* words, int32_t wordCount) const;
    // The enabled attributes that need an event record.
    int32_t CountEventUsers() const;
    // Ends the clones in place.
    void Destroy();

private:
    PAttrSet() = default;
    ~PAttrSet() = default;

    static int32_t HeaderSize(int32_t count);
    PAttr** Items() const { return reinterpret_cast<PAttr**>(const_cast<char*>(reinterpret_cast<const char*>(this)) + kItemsOffset); }

    static constexpr int32_t kItemsOffset = sizeof(void*);

    int32_t m_count = 0;
};

// Whether the mask accepts the presence string: each mask position is 'x' or the presence character. A
// position past the presence string's end takes only 'x'.
bool MaskAccepts(const String& mask, const String& presence);

} // namespace vyk
