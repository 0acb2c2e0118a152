#pragma once

#include "vykSys/time/Runnable.h"

#include <cstdint>

namespace vyk {

// The play control of a camera shot that runs over time: stopped, paused or playing, the seconds played
// and the play time at which the shot reached its end (-1 while it has not). Run advances the time only
// while playing; a subclass advances its animation in Run and sets endTime when it ends.
class Playable : public Runnable {
public:
    enum PlayState : int32_t {
        kStopped = 0,
        kPaused = 1,
        kPlaying = 2,
    };

    // dt in seconds.
    virtual void Run(float dt);
    // Stops first unless stopped, then plays.
    virtual void Play();
    // Back to stopped, time 0 and no end.
    virtual void Stop();
    virtual void Resume();
    virtual void Pause();
    virtual bool CanPlay() { return true; }
    // Stops; a subclass also lets go of what it plays.
    virtual void Detach();

    // The runnable's step: the argument carries the float's bits.
    void Run(uintptr_t argument) final;

    int32_t GetPlayState() const { return playState; }
    bool IsStopped() const { return playState == kStopped; }
    bool IsPlaying() const { return playState == kPlaying; }
    float GetTime() const { return time; }
    float GetEndTime() const { return endTime; }
    // The end was reached at or before the current time.
    bool HasEnded() const { return endTime >= 0.0f && time >= endTime; }

protected:
    int32_t playState = kStopped;
    float time = 0.0f;
    float endTime = -1.0f;
};

} // namespace vyk
