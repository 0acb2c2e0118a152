/*
 * Builds the packed binary image of a declared struct from parsed template values.
 * BuildStructImage parses the header text into a struct table, takes the root block from a
 * MemGiver and has ImageWriter fill it field by field; strings and arrays take further blocks from
 * the same giver, and array elements go back through Write. Pointer slots hold offsets from the
 * start of the buffer, so the used bytes can be copied out whole. The size sum, the flattening and
 * the write cursor must agree on field order and LayoutWidth, or fields land in the wrong place.
 */
#include "vykScene/template/StructImage.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/text/StringArray.h"
#include "vykSys/text/TextTools.h"

#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>

namespace vyk {

namespace {

constexpr struct {
    const char* name;
    int32_t code;
} kResourceTypes[] = {{"etype", 1}, {"sound", 2}, {"effect", 3}, {"model", 4}};

bool IsScalarKind(int32_t kind)
{
    return kind == kTemplateInt16 || kind == kTemplateInt32 || kind == kTemplateFloat || kind == kTemplateChar ||
           kind == kTemplateEnum;
}

// The bytes a field of the layout takes, whatever value is written into it.
int32_t LayoutWidth(int32_t kind)
{
    // Arrays and strings take a 32-bit offset slot and a count takes a 32-bit number, though
    // ImageFieldWidth answers 0 for all three.
    if (kind == kTemplateArray || kind == kTemplateCount || kind == kTemplateString)
        return 4;
    return ImageFieldWidth(kind);
}

// The names compared are lower case, which WriteStructImage sees to at its entry; char is not
// among them and gets 0.
int32_t BaseTypeWidth(const String& typeName)
{
    if (typeName == "int16")
        return 2;
    if (typeName == "int32" || typeName == "float")
        return 4;
    return 0;
}

void StoreWord(uint8_t* dest, uint32_t word)
{
    // Fields are packed, so a word after a single int16 starts at offset 2; copying bytes works
    // there, where a direct 32-bit store would be misaligned.
    std::memcpy(dest, &word, 4);
}

// A float as C converts it to an integer, truncated toward zero, held to [low, high]; NaN gives 0.
int32_t TruncatedFloat(float value, int32_t low, int32_t high)
{
    if (std::isnan(value))
        return 0;
    if (value <= float(low))
        return low;
    // float(INT32_MAX) rounds up to 2147483648, which int32_t cannot hold, so the test must
    // include equality: converting an out-of-range float is undefined.
    if (value >= float(high))
        return high;
    return int32_t(value);
}

// The scalar value v as a value of the layout's scalar kind.
TemplateValue ConvertedTo(const TemplateValue& v, int32_t layoutKind)
{
    const bool isFloat = v.kind == kTemplateFloat;
    // The char's byte is sign-extended, so 0xFF becomes -1.
    const int32_t integer = v.kind == kTemplateChar ? int32_t(int8_t(v.word & 0xFF)) : v.IntValue();
    TemplateValue out;
    switch (layoutKind) {
    case kTemplateInt16:
        // A float is held to the int16 range, 40000.0 becoming 32767, while an integer just keeps
        // its low 16 bits, 40000 reading back as -25536.
        out.Init(kTemplateInt16, uint16_t(isFloat ? TruncatedFloat(v.FloatValue(), INT16_MIN, INT16_MAX) : integer));
        break;
    case kTemplateFloat:
        // The word carries the float's bit pattern, so an integer 1 is passed on as 0x3F800000.
        out.Init(kTemplateFloat, int32_t(std::bit_cast<uint32_t>(isFloat ? v.FloatValue() : float(integer))));
        break;
    default:
        out.Init(layoutKind, isFloat ? TruncatedFloat(v.FloatValue(), INT32_MIN, INT32_MAX) : integer);
        break;
    }
    return out;
}

// Walks a struct's leaf fields in layout order, opening nested structs. A nested struct the table lacks, one
// that holds itself, or one beyond kMaxExpansions opened structs counts as zero-sized; the size and the
// flattening walk alike, so a root block always holds the fields written into it.
class LayoutWalker {
public:
    LayoutWalker(const EtemplateStructTable& table, bool warn) : m_table(table), m_warn(warn) {}

    template <class Leaf>
    void Walk(const String& typeName, const EtemplateStruct& entry, const String& prefix, Leaf&& leaf)
    {
        // m_chain lists the types open at this moment, so a struct that reaches itself at any
        // depth is caught by Holds. Taking the type off again at the end lets it appear a second
        // time as a sibling.
        m_chain.Add(typeName);
        for (const String& name : entry.fieldNames) {
            // fieldNames sets the order and fields is only searched by name; a name without an
            // entry takes no space in either walk.
            auto found = entry.fields.Find(name);
            if (found == entry.fields.end())
                continue;
            const TemplateValue& d = found->second.descriptor;
            if (d.kind != kTemplateStruct) {
                leaf(prefix, name, d);
                continue;
            }
            auto nested = m_table.Find(d.typeName);
            // The tests stop at the first that holds, so only a known struct that is not already
            // open counts against the limit.
            if (nested == m_table.end() || Holds(d.typeName) || ++m_expansions > kMaxExpansions) {
                if (m_warn)
                    DebugPrint("Warning: Zero size struct in %s.%s is not allowed.  It causes struct misalignment "
                               "and probably will cause the game to crash.  Tell a programmer to fix it.",
                               prefix.CText(), name.CText());
                continue;
            }
            String nestedPrefix = prefix;
            // Paths matter only to the flattening walk, which is the one that warns; the size walk
            // ignores them and skips the string work.
            if (m_warn) {
                nestedPrefix.AppendText(".", 1);
                nestedPrefix += LowerCased(name);
            }
            Walk(d.typeName, nested->second, nestedPrefix, leaf);
        }
        m_chain.RemoveLast();
    }

private:
    // Limits structs nested side by side, which the chain check lets through: twelve levels with
    // two struct fields each would open 8190 structs.
    static constexpr int32_t kMaxExpansions = 4096;

    bool Holds(const String& typeName) const
    {
        for (const String& open : m_chain) {
            if (open == typeName)
                return true;
        }
        return false;
    }

    const EtemplateStructTable& m_table;
    bool m_warn;
    Array<String> m_chain;
    int32_t m_expansions = 0;
};

// The path of the count field's sibling array: the field's path with its last piece replaced.
String SiblingPath(const String& path, const String& sibling)
{
    StringArray pieces;
    Tokenize(path, pieces, ".");
    String name;
    // Path "pet.toys.0.count" with sibling "list" gives "pet.toys.0.list"; a path of one piece
    // gives the sibling alone.
    for (int32_t i = 0; i + 1 < pieces.Count(); ++i) {
        name += pieces[i];
        name.AppendText(".", 1);
    }
    name += sibling;
    return name;
}

// Fills blocks its caller has already sized. Values are tied to fields by path alone, so the paths
// made by FlattenStruct and WriteArray must match those under which the template's values are
// stored.
class ImageWriter {
public:
    ImageWriter(const EtemplateStructTable& table, TemplateValues& values, ResourceReferences* resources,
                MemGiver& giver)
        : m_table(table), m_values(values), m_resources(resources), m_giver(giver)
    {
    }

    int32_t Write(const String& path, const String& typeName, uint8_t* dest)
    {
        auto found = m_table.Find(typeName);
        if (found == m_table.end()) {
            // A type the table lacks can only be written as a base type; an unknown one writes
            // nothing and answers 0.
            const int32_t width = BaseTypeWidth(typeName);
            if (width)
                WriteImageValue(dest, m_values.FindForImage(path));
            return width;
        }
        Array<ImageField> fields;
        FlattenStruct(found->second, path, m_table, fields);
        uint8_t* cursor = dest;
        for (const ImageField& field : fields) {
            WriteField(field, typeName, cursor);
            // The cursor moves by the layout's width even when WriteField wrote nothing, so a
            // missing value does not shift later fields. An int16, a string and a float start at
            // 0, 2 and 6.
            cursor += LayoutWidth(field.descriptor.kind);
        }
        return 0;
    }

private:
    void WriteField(const ImageField& field, const String& structName, uint8_t* cursor)
    {
        const TemplateValue& layout = field.descriptor;
        const TemplateValue* found = m_values.FindForImage(field.path);
        if (found && IsScalarKind(found->kind)) {
            // A number fills a number field at the layout's width; a pointer slot it cannot fill.
            if (IsScalarKind(layout.kind) || layout.kind == kTemplateCount) {
                // A count slot is converted as an int32, so a float 3.7 given for it is stored as
                // 3.
                TemplateValue converted = ConvertedTo(*found, layout.kind == kTemplateCount ? kTemplateInt32 : layout.kind);
                WriteImageValue(cursor, &converted);
            }
            return;
        }
        // A non-scalar value cannot fill a number field, so the layout's own default is written at
        // the field's width.
        if (found && IsScalarKind(layout.kind)) {
            WriteImageValue(cursor, &layout);
            return;
        }
        // With no value found, the layout descriptor supplies its own word or text as the default.
        const TemplateValue& v = found ? *found : layout;
        switch (v.kind) {
        case kTemplateInt16:
        case kTemplateInt32:
        case kTemplateFloat:
        case kTemplateEnum:
            WriteImageValue(cursor, &v);
            break;
        case kTemplateArray:
            // An array value keeps its element count in word.
            WriteArray(field, int32_t(v.word), cursor);
            break;
        case kTemplateCount: {
            // The count comes from the word of the sibling array that typeName names, 0 if it has
            // no value. The quiet lookup keeps this from marking the array as used.
            const TemplateValue* count = m_values.FindQuietly(SiblingPath(field.path, v.typeName));
            StoreWord(cursor, count ? count->word : 0);
            break;
        }
        case kTemplateString:
            WriteString(v.text, layout.resourceType, structName, cursor);
            break;
        default:
            break;
        }
    }

    void WriteArray(const ImageField& field, int32_t count, uint8_t* slot)
    {
        // Cleared first, so that every early return below leaves a slot that names no block.
        StoreWord(slot, 0);
        const String& elementType = field.descriptor.typeName;
        const int32_t size = StructImageSize(elementType, m_table);
        if (count <= 0 || size == 0)
            return;
        // The product is taken in 64 bits: 70000 elements of 40000 bytes would overflow int32_t,
        // whereas Allocate can refuse the true size. The element size doubles as the alignment,
        // anything but 1 or 2 meaning 4.
        uint8_t* block = m_giver.Allocate(int64_t(count) * size, size);
        if (!block)
            return;
        m_giver.AddFixup(slot, block);
        const String prefix = LowerCased(field.path);
        for (int32_t i = 0; i < count; ++i) {
            String elementPath;
            // Element 2 of "pet.toys" is looked up as "pet.toys.2", or below that path if it is a
            // struct; the 16 extra characters cover the dot and up to ten digits.
            elementPath.Format(prefix.Length() + 16, "%s.%d", prefix.CText(), i);
            Write(elementPath, elementType, block + int64_t(i) * size);
        }
    }

    void WriteString(const String& text, const String& resourceType, const String& structName, uint8_t* slot)
    {
        StoreWord(slot, 0);
        if (text.IsEmpty())
            return;
        // The extra byte is for the terminating zero. If the block does not fit, the slot stays 0.
        if (uint8_t* block = m_giver.Allocate(int64_t(text.Length()) + 1, 1)) {
            m_giver.AddFixup(slot, block);
            std::memcpy(block, text.CText(), text.Length());
            block[text.Length()] = 0;
        }
        if (resourceType.IsEmpty())
            return;
        // The reference is collected whether or not the text got its block. An unknown type only
        // draws a message, and with m_resources null the references are dropped.
        const int32_t code = ResourceTypeCode(resourceType);
        if (code == 0)
            DebugPrint("Resource type \"%s\" in struct \"%s\" in an etemplate file is not %s", resourceType.CText(),
                       structName.CText(), "a valid resource type");
        else if (m_resources)
            m_resources->Add({uint32_t(code), text});
    }

    const EtemplateStructTable& m_table;
    TemplateValues& m_values;
    ResourceReferences* m_resources;
    MemGiver& m_giver;
};

} // namespace

uint8_t* MemGiver::Allocate(int64_t size, int32_t align)
{
    if (size <= 0)
        return nullptr;
    // Made once at full capacity and not grown later, because callers hold raw pointers into it
    // while further blocks are taken.
    if (m_buffer.IsEmpty())
        m_buffer = Array<uint8_t>(m_capacity, 0, AllocKind::Region);
    // Padding goes before the block so that its end is aligned. With 10 bytes used, 5 bytes at
    // alignment 4 would end at 15; one byte of padding moves the block to 11 and its end to 16.
    const int64_t end = m_used + size;
    int64_t alignedEnd = end;
    if (align == 2)
        alignedEnd = (end + 1) & ~int64_t(1);
    else if (align != 1)
        alignedEnd = (end + 3) & ~int64_t(3);
    // The first block is the root, which the image starts with: padding before it would move every field.
    if (m_used > 0 && alignedEnd != end && m_used + (alignedEnd - end) < m_capacity)
        m_used += int32_t(alignedEnd - end);
    // A block that would exactly fill the buffer is refused too, so at most 15359 bytes are used.
    if (m_used + size >= m_capacity) {
        DebugPrint("MemGiver exceeded its memory buffer, ask a programmer to allocate more (%ld).\n",
                   long(m_used + size));
        return nullptr;
    }
    uint8_t* block = m_buffer.begin() + m_used;
    m_used += int32_t(size);
    return block;
}

void MemGiver::AddFixup(uint8_t* slot, const uint8_t* target)
{
    // Both pointers must lie in m_buffer. Offset 0 can mean "no block" because the root block sits
    // there and no slot points to it.
    const int32_t at = int32_t(slot - m_buffer.begin());
    const int32_t offset = int32_t(target - m_buffer.begin());
    StoreWord(slot, uint32_t(offset));
    m_fixups.Add({at, offset});
}

void MemGiver::Reset()
{
    // Blocks handed out earlier become invalid; the next Allocate makes a new buffer.
    m_buffer = Array<uint8_t>();
    m_used = 0;
    m_capacity = kCapacity;
    m_fixups.Clear();
}

int32_t ImageFieldWidth(int32_t kind)
{
    if (kind == kTemplateInt16)
        return 2;
    if (kind == kTemplateInt32 || kind == kTemplateFloat || kind == kTemplateEnum)
        return 4;
    return 0;
}

int32_t ResourceTypeCode(const String& text)
{
    for (const auto& type : kResourceTypes) {
        if (text == type.name)
            return type.code;
    }
    return 0;
}

int32_t StructImageSize(const String& typeName, const EtemplateStructTable& table)
{
    const int32_t base = BaseTypeWidth(typeName);
    auto found = table.Find(typeName);
    // A base type wins over a struct of the same name. Char and unknown types give 0, on which
    // WriteArray leaves its slot empty.
    if (base || typeName == "char" || found == table.end())
        return base;
    int64_t size = 0;
    LayoutWalker(table, false).Walk(typeName, found->second, String(),
                                    [&size](const String&, const String&, const TemplateValue& d) {
                                        size += LayoutWidth(d.kind);
                                    });
    // Summed in 64 bits and capped rather than wrapped, so that Allocate sees an oversized struct
    // as too large.
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

void FlattenStruct(const EtemplateStruct& entry, const String& prefix, const EtemplateStructTable& table,
                   Array<ImageField>& fields)
{
    // The root's name is lower-cased to compare equal to the type names SetFromText stores, so a
    // struct holding itself is cut at the same field as in the size walk.
    LayoutWalker(table, true)
        .Walk(LowerCased(entry.name), entry, prefix,
              [&fields](const String& parent, const String& name, const TemplateValue& d) {
                  String path = parent;
                  path.AppendText(".", 1);
                  path += name;
                  fields.Add({path, d});
              });
}

// The value's kind, not the field's, decides how many bytes are written, which is why WriteField
// converts first.
void WriteImageValue(uint8_t* dest, const TemplateValue* value)
{
    if (!value)
        return;
    switch (value->kind) {
    case kTemplateInt16: {
        const uint16_t low = uint16_t(value->word & 0xFFFF);
        std::memcpy(dest, &low, 2);
        break;
    }
    case kTemplateInt32:
    case kTemplateFloat:
    case kTemplateEnum:
        StoreWord(dest, value->word);
        break;
    case kTemplateChar:
        dest[0] = uint8_t(value->word & 0xFF);
        break;
    default:
        break;
    }
}

int32_t WriteStructImage(const String& path, String typeName, const EtemplateStructTable& table, uint8_t* dest,
                         TemplateValues& values, ResourceReferences* resources, MemGiver& giver)
{
    MakeLowerCase(typeName);
    return ImageWriter(table, values, resources, giver).Write(path, typeName, dest);
}

void ApplyPointerFixups(uint8_t* image, int32_t length, const PointerFixups& fixups)
{
    for (const PointerFixup& fixup : fixups) {
        // Widened so that an offset near INT32_MAX cannot wrap past the test. With a length of 20,
        // the last slot accepted is at 16.
        if (fixup.at < 0 || int64_t(fixup.at) + 4 > length || fixup.target < 0 || fixup.target >= length)
            continue;
        StoreWord(image + fixup.at, uint32_t(fixup.target));
    }
}

StructImage BuildStructImage(const String& rootName, const String& headerText, TemplateValues& values,
                             ResourceReferences* resources, PointerFixups* fixups)
{
    EtemplateHeader* headers = EtemplateHeader::Instance();
    if (!headers) {
        DebugPrint("BuildStructImage: no etemplate header service for '%s'\n", rootName.CText());
        return StructImage();
    }
    EtemplateStructTable table;
    // A parse error is not final: structs that did reach the table are still used, and only an
    // empty table ends the build.
    if (!headers->Parse(headerText, table))
        DebugPrint("By the way, that template file error was in struct '%s'\n", rootName.CText());
    if (table.Count() == 0)
        return StructImage();

    const String root = LowerCased(rootName);
    MemGiver giver;
    // The root must be the first block taken, so that its fields count from offset 0. Its name
    // serves as type and as path prefix: field x is looked up as "root.x" for a struct named root.
    if (uint8_t* block = giver.Allocate(StructImageSize(root, table), 4))
        WriteStructImage(root, root, table, block, values, resources, giver);
    const int32_t used = giver.Used();
    if (used <= 0)
        return StructImage();
    Array<uint8_t> bytes(used, 0, AllocKind::Region);
    // The giver's buffer goes away with this call; the copy stays valid because its slots hold
    // offsets, not addresses.
    std::memcpy(bytes.begin(), giver.Buffer(), size_t(used));
    ApplyPointerFixups(bytes.begin(), used, giver.Fixups());
    if (fixups)
        *fixups = giver.Fixups();
    return StructImage(std::move(bytes));
}

} // namespace vyk
