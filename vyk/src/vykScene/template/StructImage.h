#pragma once

#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/TemplateValue.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstring>

namespace vyk {

// The word at offset at of an image names the byte at offset target of the same image.
struct PointerFixup {
    int32_t at = 0;
    int32_t target = 0;
};

using PointerFixups = Array<PointerFixup>;

// The binary init-data or tune record of a struct layout, byte for byte as the layout declares it: fields
// packed, strings and arrays in blocks after the root block. A pointer slot holds the 32-bit offset of its
// block within the image (0 for none), never an address, so an image reads the same on every machine and
// can be stored and copied as it is; Get resolves a slot.
class StructImage {
public:
    StructImage() = default;
    explicit StructImage(Array<uint8_t>&& bytes) : m_bytes(std::move(bytes)) {}

    bool IsNull() const { return m_bytes.IsEmpty(); }
    int32_t Size() const { return m_bytes.Count(); }
    const uint8_t* Bytes() const { return m_bytes.begin(); }
    uint8_t* Bytes() { return m_bytes.begin(); }

    // The 32-bit word at the offset; 0 when it does not lie inside the image.
    int32_t Word(int32_t offset) const
    {
        int32_t word = 0;
        if (offset >= 0 && offset <= Size() - 4)
            std::memcpy(&word, Bytes() + offset, 4);
        return word;
    }
    // The block the pointer slot at offset slot names, as a T (a packed layout struct, or char for a
    // string); null when the slot is 0 or the block cannot hold a T.
    template <class T>
    const T* Get(int32_t slot) const
    {
        const int32_t target = Word(slot);
        if (target <= 0 || int64_t(target) + int64_t(sizeof(T)) > Size())
            return nullptr;
        return reinterpret_cast<const T*>(Bytes() + target);
    }

private:
    Array<uint8_t> m_bytes;
};

// The buffer in which one image is put together: blocks are carved from it in order and every pointer slot
// filled is recorded as a fix-up. The whole image must stay below kCapacity bytes.
class MemGiver {
public:
    static constexpr int32_t kCapacity = 15360;

    // A block of size bytes, placed so that its end falls on the alignment (1, 2, else 4); null for size 0
    // or below, and, with a message, when the buffer would be full.
    uint8_t* Allocate(int64_t size, int32_t align);
    // Stores target's offset into the 32-bit slot and records the fix-up.
    void AddFixup(uint8_t* slot, const uint8_t* target);
    int32_t Used() const { return m_used; }
    const uint8_t* Buffer() const { return m_buffer.begin(); }
    const PointerFixups& Fixups() const { return m_fixups; }
    // Frees the buffer; the fix-up storage is kept.
    void Reset();

private:
    Array<uint8_t> m_buffer;
    int32_t m_used = 0;
    int32_t m_capacity = kCapacity;
    PointerFixups m_fixups;
};

// One leaf field of a flattened struct: its dotted path and its layout descriptor.
struct ImageField {
    String path;
    TemplateValue descriptor;
};

// 2 for int16, 4 for int32, float and enum; 0 for every other kind.
int32_t ImageFieldWidth(int32_t kind);
// 1 "etype", 2 "sound", 3 "effect", 4 "model", else 0; case counts.
int32_t ResourceTypeCode(const String& text);
// The bytes of the type's root block: a base type's width, the sum of a struct's fields, 0 when unknown.
int32_t StructImageSize(const String& typeName, const EtemplateStructTable& table);
// The struct's leaf fields in layout order, nested structs opened; a nested struct the table lacks gives
// the "Zero size struct" warning and no field.
void FlattenStruct(const EtemplateStruct& entry, const String& prefix, const EtemplateStructTable& table,
                   Array<ImageField>& fields);
// Writes one scalar by the value's kind (2 bytes, 4 bytes, or the char's byte); nothing for other kinds.
void WriteImageValue(uint8_t* dest, const TemplateValue* value);
// Writes the image of the type at dest, blocks taken from the giver, references of string fields with a
// resource type appended to resources. Answers the width written for a base type, 0 for a struct.
// Every field takes its layout's width: a value of another scalar kind is converted to the layout's.
int32_t WriteStructImage(const String& path, String typeName, const EtemplateStructTable& table, uint8_t* dest,
                         TemplateValues& values, ResourceReferences* resources, MemGiver& giver);
// Rewrites each fix-up's slot that lies inside the image with its target offset; entries outside are skipped.
void ApplyPointerFixups(uint8_t* image, int32_t length, const PointerFixups& fixups);
// The image of the root struct declared in the header text, filled from the values; null when the text
// declares nothing or the root struct has no bytes.
StructImage BuildStructImage(const String& rootName, const String& headerText, TemplateValues& values,
                             ResourceReferences* resources, PointerFixups* fixups);

} // namespace vyk
