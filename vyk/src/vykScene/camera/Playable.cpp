/*
 * Moves a shot between stopped, paused and playing, and adds up its time only while it plays.
 */
#include "vykScene/camera/Playable.h"

#include <cstring>

namespace vyk {

void Playable::Run(float dt)
{
    if (playState == kPlaying)
        time += dt;
}

void Playable::Run(uintptr_t argument)
{
    // The low 32 bits hold the float's pattern, so they are copied, not converted; 0x3F000000
    // gives 0.5 seconds.
    const uint32_t bits = uint32_t(argument);
    float dt;
    std::memcpy(&dt, &bits, sizeof dt);
    Run(dt);
}

void Playable::Play()
{
    if (playState != kStopped)
        Stop();
    playState = kPlaying;
}

void Playable::Stop()
{
    playState = kStopped;
    time = 0.0f;
    endTime = -1.0f;
}

void Playable::Resume()
{
    if (playState == kPaused)
        playState = kPlaying;
}

void Playable::Pause()
{
    if (playState == kPlaying)
        playState = kPaused;
}

void Playable::Detach()
{
    Stop();
}

} // namespace vyk
