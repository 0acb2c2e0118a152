/*
 * Turns one script call into a spawned creature that carries its landing orders with it. The
 * constructor looks up the dropper factory and holds it for the script's lifetime. Drop checks its
 * arguments, fills an init record and spawns at the placement of this script's creature, or at
 * default vectors when there is none.
 */
#include "game/scriptclasses/world/Sbasedropperemitterscript.h"

#include "game/script/natives/ValueTypes.h"
#include "game/world/droppers/DropperBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"

#include <cstring>

Sbasedropperemitterscript::Sbasedropperemitterscript(vyk::ScriptType* type)
    : _Sbasedropperemitterscript(type), m_dropper(FindCreatureFactory(vyk::String::FromText(kDropperClass)))
{
}

Sbasedropperemitterscript::~Sbasedropperemitterscript() = default;

void Sbasedropperemitterscript::Drop(const vyk::String& className, int32_t first,
                                     scriptwords::NativeSlot<vyk::Vec3> target, int32_t second,
                                     const vyk::String& names, float spread)
{
    // The class is asked for first: the record is the new creature's from the spawn on.
    const vyk::Vec3* point = FinitePoint("Drop", target);
    // Leaving before the record is made means no exit has to free it.
    if (className.IsEmpty() || !point || !FindCreatureFactory(className))
        return;
    DropperInitData* record = DropperInitData::Make();
    record->target = *point;
    record->second = second;
    record->first = first;
    // Copies at most kNamesSize - 1 characters, so a longer text is cut short.
    std::strncpy(record->names, names.CText(), DropperInitData::kNamesSize - 1);
    // A spread of 180 is stored as about 3.14.
    record->spread = spread * NTrotation::kDegreesToRadians;
    const Creature* own = GetCreatureOf();
    const vyk::Vec3 position = own ? own->Position() : vyk::Vec3();
    const vyk::Vec3 rotation = own ? own->Rotation() : vyk::Vec3();
    Creature* dropped = SpawnCreatureScaled(className, position, rotation, {1.0f, 1.0f, 1.0f}, record, vyk::String());
    if (dropped && own)
        dropped->SetCurrentRegion(own->CurrentRegion());
}
