/*
 * Turns a comma-separated text into a set of bone camera indices and narrows such a set to those a
 * creature has. Parsing happens once, in the constructor, and reports faults while keeping the
 * numbers it could read. ForCreature builds a separate set and leaves the original as it was.
 */
#include "game/camera/bone/BoneCameraSet.h"

#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

#include <cstdint>
#include <limits>

namespace {

void ReportInvalid(const vyk::String& name, const vyk::String& setString)
{
    DebugPrint("BoneCameraSet \"%s\": invalid string format \"%s\"\n", name.CText(), setString.CText());
}

} // namespace

BoneCameraSet::BoneCameraSet(const vyk::String& setName, const vyk::String& text) : name(setName), setString(text)
{
    Parse();
}

void BoneCameraSet::Parse()
{
    // A number too large for an index is reported once, at its comma or at the end, and left out.
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    bool noDigitSinceComma = true;
    bool anyDigit = false;
    bool tooLarge = false;
    const auto addValue = [&] {
        if (tooLarge)
            ReportInvalid(name, setString);
        else
            indices.Insert(int32_t(value));
    };
    for (const char* c = setString.CText(); *c; ++c) {
        if (*c == ',') {
            if (noDigitSinceComma)
                ReportInvalid(name, setString);
            addValue();
            value = 0;
            anyDigit = false;
            tooLarge = false;
            noDigitSinceComma = true;
        } else if (*c >= '0' && *c <= '9') {
            // Digits stop counting once the number is too large, so value cannot overflow: from at
            // most 2147483647, one more digit gives at most 21474836479, well within 64 bits.
            if (!tooLarge)
                value = value * 10 + (*c - '0');
            tooLarge = tooLarge || value > kLargest;
            noDigitSinceComma = false;
            anyDigit = true;
        } else {
            ReportInvalid(name, setString);
        }
    }
    // The last number has no comma after it: in "0,2,5" the 5 is added here. After a trailing
    // comma nothing is added.
    if (anyDigit)
        addValue();
    DebugTrace("BoneCameraSet \"%s\": string format \"%s\"\n", name.CText(), setString.CText());
}

vyk::RefCountPtr<BoneCameraSet> BoneCameraSet::ForCreature(Creature* creature) const
{
    vyk::RefCountPtr<BoneCameraSet> filtered(new BoneCameraSet);
    filtered->name = name;
    filtered->setString = setString;
    // Without a creature no index passes, so the result is an empty set, not null.
    for (int32_t index : indices) {
        if (creature && creature->HasBoneCamera(index))
            filtered->indices.Insert(index);
        else
            DebugPrint("BoneCameraSet \"%s\": creature \"%s\" has no bone camera %d\n", name.CText(),
                       creature ? creature->Name().CText() : "", index);
    }
    return filtered;
}
