#pragma once

#include "game/player/classdata/MalrekHandlerTune.h"

#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The player's locomotion values in the class data, after the handlers' record (little-endian, packed;
// the sound a name slot as in MalrekClassRecord). Angles are in degrees, angular rates in degrees per
// second, distances in units, times in seconds.
struct MalrekMoveTune {
    // The fraction of a stick's deflection that steers nothing.
    float stickDeadZone;
    // Running leans into turns above this speed estimate, by the angle at full sideways stick, changing by
    // at most the rate.
    float runLeanSpeed;
    float runLeanAngle;
    float runLeanRate;
    // Turning in the air with a directed jump, and while gliding.
    float airTurnRate;
    float glideTurnRate;
    // Walking off an edge: the value both walk-off words take, the gravity and the vertical speed.
    float walkOffValue;
    float walkOffGravity;
    float walkOffSpeed;
    // A glide drifting farther than this from its start falls straight down.
    float maxGlideDistance;
    // The landing timer out of combat and in it.
    float landTimerNormal;
    float landTimerCombat;
    // A run landing looks for ground this far ahead, down to this depth below the feet.
    float landProbeDistance;
    float landProbeDepth;
    // The fall to death: its fade time, its gravity and its scream.
    float fallToDeathTime;
    float fallToDeathGravity;
    int32_t fallToDeathSound; // name slot
};
static_assert(sizeof(MalrekMoveTune) == 68);

// Where the record begins: right after the handlers' record.
constexpr int64_t kMalrekMoveTuneOffset = kMalrekHandlerTuneOffset + int64_t(sizeof(MalrekHandlerTune));

// The record of type T at the offset of the class data image: what the image holds of it, zeros for the
// rest.
template <class T>
T ReadClassDataRecord(const vyk::StructImageView& view, int64_t offset)
{
    T record{};
    const int64_t held = int64_t(view.Size()) - offset;
    if (held >= int64_t(sizeof(T)))
        view.Read(offset, record);
    else if (held > 0)
        std::memcpy(&record, view.Bytes() + offset, size_t(held));
    return record;
}

// The record within the class data image, every read inside it: a short image reads zeros for what it
// lacks, as the records before this one do. The sound's name is copied out (empty for none).
MalrekMoveTune ReadMalrekMoveTune(const void* image, int32_t size, vyk::String* sound);
