#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// The kinds of a template value. The struct table of an etemplate header holds kinds 1 to 6 and 8 to 10;
// kind 7 only arrives in stored values.
enum TemplateKind : int32_t {
    kTemplateInt16 = 1,
    kTemplateInt32 = 2,
    kTemplateFloat = 3,
    kTemplateStruct = 4,
    kTemplateArray = 5,
    kTemplateCount = 6,
    kTemplateChar = 7,
    kTemplateString = 8,
    kTemplateEnum = 9,
    kTemplateEnumerator = 10,
};

// One typed value: a field's default in a struct table, or one named value of an actor or of tune data.
// The scalar lives in word whatever the kind (an int16 in its low half, a float as its bits); text holds a
// string's characters and typeName the struct, element, sibling or enum type the kind needs.
struct TemplateValue {
    TemplateValue() = default;
    TemplateValue(const String& text, int32_t kind) { SetFromText(text, kind); }

    // Numbers are read as C's "%d" and "%f" read them; a text without a number leaves the word as it was.
    void SetFromText(const String& text, int32_t kind);
    // "%d", "%4.2f" for floats, the text itself for strings.
    String ToText() const;
    // The int16 sign-extended for kind 1, the word for every other kind.
    int32_t IntValue() const;
    float FloatValue() const;
    void SetWord(int32_t value) { word = uint32_t(value); }
    void Init(int32_t newKind, int32_t value)
    {
        kind = newKind;
        word = uint32_t(value);
    }

    int32_t kind = kTemplateInt32;
    uint32_t word = 0;
    String text;
    // Set when an image build or a reserved-value read takes the value from a value map.
    uint8_t used = 0;
    uint8_t waypoint = 0;
    uint8_t hide = 0;
    // The "resourcetype=" text of a string field, as written.
    String resourceType;
    // Lower case.
    String typeName;
};

// Values by dotted field path. The map orders by the path symbol's index, not by its text; paths are
// case-sensitive keys.
class TemplateValues : public Map<Symbol, TemplateValue> {
public:
    // The value at the path, else at the path lower-cased, marked used; null when neither is present.
    TemplateValue* FindForImage(const String& path);
    // The same lookup without marking.
    const TemplateValue* FindQuietly(const String& path) const;
    void ClearUsed();
};

// A resource an entity template or an image names: kinds 1 creature class, 2 sound, 3 effect, 4 model,
// 5 streamed file.
struct ResourceReference {
    uint32_t kind = 0;
    String name;
};

using ResourceReferences = Array<ResourceReference>;

} // namespace vyk
