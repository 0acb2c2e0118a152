#pragma once

#include "vykAnim/lookup/AnimTables.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

namespace vyk {
class EffectType;
class Sound;
} // namespace vyk

// An event's argument list read by type: a cell that does not hold what the reader expects, or lies past
// the list's end, reads as 0, null or "" rather than as a value of another type.
class AnimEventArgs {
public:
    explicit AnimEventArgs(const vyk::ArgData* args) : m_args(args) {}

    int32_t Int(int32_t n) const;
    float Float(int32_t n) const;
    // Null when the cell holds no text.
    const char* Text(int32_t n) const;
    // "" when the cell holds no text.
    const char* TextOrEmpty(int32_t n) const;
    vyk::Sound* Sound(int32_t n) const;
    vyk::EffectType* Effect(int32_t n) const;
    // The floats of a structure cell (three or four as the event declares them); null for any other cell.
    const float* Floats(int32_t n) const;
    // The first three floats of a structure cell, (0, 0, 0) for any other cell.
    vyk::Vec3 Vector(int32_t n) const;

private:
    const vyk::ArgData* Cell(int32_t n, uint8_t type) const;

    const vyk::ArgData* m_args;
};

// The creature an animation's events and actions were called for: the runtime passes the animation's owner,
// which for creatures is the creature's animation-owner part. Null for null.
Creature* CreatureOfAnimOwner(void* owner);

// The engine's animation-event functions, which a game's animation-function lookup places in its event
// table. Each takes the event's arguments and the animation's owner; most hand the creature one message.
namespace EngineAnimEvents {

// Value 0 a sound: played at the creature when the listener is within the sound range.
void PlaySoundInRange(const vyk::ArgData* args, void* owner);
// Value 0 a sound: played without position or range test.
void PlaySound2D(const vyk::ArgData* args, void* owner);
// Value 0 a sound name: the creature's PlaySound (restarting) when the listener is within the sound range.
void PlayCreatureSoundInRange(const vyk::ArgData* args, void* owner);
// The two empty entries of the table.
void DoNothing(const vyk::ArgData* args, void* owner);
// StartFxMsg: effect value 0, attach value 1, rotation value 2, offset value 3.
void StartFx(const vyk::ArgData* args, void* owner);
// Spawns a creature of the class value 0 at bone value 1, angles value 2, offset value 3, mode value 4.
void BirthCreature(const vyk::ArgData* args, void* owner);
// AnimCheckpointMsg with the text of value 0.
void AnimCheckpoint(const vyk::ArgData* args, void* owner);
// The creature's AnimSignal (value 0).
void AnimSignal(const vyk::ArgData* args, void* owner);
// Asks the creature what to link (value 0) and links it with the joints values 1 and 2.
void LinkWhatToLink(const vyk::ArgData* args, void* owner);
void UnlinkWhatToLink(const vyk::ArgData* args, void* owner);
void UnlinkSelf(const vyk::ArgData* args, void* owner);
// The creature named by value 0 in the creature's home region.
void LinkToNamedCreature(const vyk::ArgData* args, void* owner);
// Also with the offsets: rotation value 3, position value 4.
void LinkToNamedCreatureWithOffset(const vyk::ArgData* args, void* owner);
void UnlinkNamedCreature(const vyk::ArgData* args, void* owner);
// Music register value 0 takes value 1, both 0 to 255.
void SetMusicRegisterEvent(const vyk::ArgData* args, void* owner);

// The transition functions: an empty one, and the sequence a linked creature names (value 1) or the
// sequence of index value 2, requested on machine value 3.
void NoTransition(const vyk::ArgData* args, vyk::AnimStateMachine* machine, void* owner);
void PlayLinkedSequence(const vyk::ArgData* args, vyk::AnimStateMachine* machine, void* owner);

// Whether a sound played at the point reaches the listener: within the sound range of the level keeper.
bool ListenerInRange(const vyk::Vec3& point);

} // namespace EngineAnimEvents
