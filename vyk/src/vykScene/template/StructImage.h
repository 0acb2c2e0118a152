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

// A read-only view of an image that lies elsewhere (a class's tune data, held by its factory), with the
// checked reads of outside data: nothing is read that does not lie wholly inside the image, so a short or
// damaged image reads as zeros and nulls, never past its end.
class StructImageView {
public:
    StructImageView() = default;
    StructImageView(const void* bytes, int32_t size)
        : m_bytes(static_cast<const uint8_t*>(bytes)), m_size(bytes && size > 0 ? size : 0)
    {
    }

    int32_t Size() const { return m_size; }
    const uint8_t* Bytes() const { return m_bytes; }

    // Copies the T at the offset into out; false, out untouched, when it does not lie inside the image.
    template <class T>
    bool Read(int64_t offset, T& out) const
    {
        if (offset < 0 || offset + int64_t(sizeof(T)) > m_size)
            return false;
        std::memcpy(&out, m_bytes + offset, sizeof(T));
        return true;
    }
    // The 32-bit word at the offset; 0 when it does not lie inside the image.
    int32_t Word(int64_t offset) const
    {
        int32_t word = 0;
        Read(offset, word);
        return word;
    }
    float Float(int64_t offset) const
    {
        float value = 0.0f;
        Read(offset, value);
        return value;
    }
    // The block the pointer slot at offset slot names, as a T; null when the slot is 0 or the block cannot
    // hold a T. The block is used in place: for a packed layout struct or char, never for rows that may
    // lie unaligned (read those with Row).
    template <class T>
    const T* Get(int64_t slot) const
    {
        const int32_t target = Word(slot);
        if (target <= 0 || int64_t(target) + int64_t(sizeof(T)) > m_size)
            return nullptr;
        return reinterpret_cast<const T*>(m_bytes + target);
    }
    // How many of the count rows of T in the block the slot names lie inside the image: 0 for a slot of 0
    // or a count of 0 or below.
    template <class T>
    int32_t RowCount(int64_t slot, int32_t count) const
    {
        const int32_t target = Word(slot);
        if (target <= 0 || count <= 0 || target >= m_size)
            return 0;
        const int64_t fitting = (int64_t(m_size) - target) / int64_t(sizeof(T));
        return int32_t(fitting < count ? fitting : count);
    }
    // Row i of T of the block the slot names, copied; false, out untouched, when it is not inside the image.
    template <class T>
    bool Row(int64_t slot, int32_t i, T& out) const
    {
        const int32_t target = Word(slot);
        return target > 0 && i >= 0 && Read(int64_t(target) + int64_t(i) * int64_t(sizeof(T)), out);
    }
    // The text the name slot at offset slot names; null when the slot is 0 or the text's terminating zero
    // does not lie inside the image.
    const char* Text(int64_t slot) const { return TextAt(Word(slot)); }
    // The text at the offset (a slot's value read elsewhere); null for an offset of 0 or one whose text's
    // terminating zero does not lie inside the image.
    const char* TextAt(int64_t offset) const
    {
        if (offset <= 0 || offset >= m_size)
            return nullptr;
        const void* end = std::memchr(m_bytes + offset, 0, size_t(m_size - offset));
        return end ? reinterpret_cast<const char*>(m_bytes + offset) : nullptr;
    }

private:
    const uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
};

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
    StructImageView View() const { return StructImageView(Bytes(), Size()); }

    // The 32-bit word at the offset; 0 when it does not lie inside the image.
    int32_t Word(int32_t offset) const { return View().Word(offset); }
    // The block the pointer slot at offset slot names, as a T (a packed layout struct, or char for a
    // string); null when the slot is 0 or the block cannot hold a T.
    template <class T>
    const T* Get(int32_t slot) const
    {
        return View().Get<T>(slot);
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
