#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class Listener;
class SoundSource;

// The laws by which effects and streams turn their parameters into the left and right levels of a voice.
struct StereoLevels {
    float left = 0.0f;
    float right = 0.0f;
};

// A source seen from the one listener: where it is, how far along its path, and whether it is out of range.
struct Audibility {
    const Listener* listener = nullptr;
    Vec3 position;
    float distance = 0.0f;
    float maxDistance = 0.0f;
    // Beyond its maximum distance (or with none at all).
    bool culled = false;
};

// The 2D pan law: volume v at pan p (-1 left .. 1 right) keeps the near side at v and lowers the far one.
StereoLevels PanLaw(float volume, float pan);

// The audibility test: the source at its group's position plus its own, heard over the straight line or,
// with cellDistance, over the world's cells (the sound manager's path factory). False without exactly
// one listener.
bool TestAudibility(const SoundSource& source, bool cellDistance, Audibility* out);

// The 3D law for a source that is not culled: louder as it comes closer, a little quieter behind the
// listener, and panned by the side it is on.
StereoLevels DistanceLaw(float volume, const Audibility& audibility);

// The back end's numbers for a voice: the reverb send 0..255 of an instance's reverb under its parent's,
// and a level -1..1 as -32767..32767. Values that are not finite give 0.
int32_t ReverbSend(float parentReverb, float reverb);
int32_t VoiceLevel(float level);

} // namespace vyk
