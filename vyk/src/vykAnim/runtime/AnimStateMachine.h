#pragma once

#include "vykAnim/stream/AnimReelWindow.h"

#include <cstdint>

namespace vyk {

class AnimationInst;
struct AnimClip;
struct AnimSeq;
struct AnimSeqEntry;
struct AnimStateDef;

// One of the state machines of an animation instance: where it is in its state, sequence and clip, and
// how its next clip is to start. The engine's tests read it and its actions set its restart fields.
struct AnimStateMachine {
    enum RestartFlag : uint32_t {
        // The next clip starts at pendingStartTime (when that is >= 0); the flag is then cleared.
        kPendingStart = 1,
        // The next clip's in time becomes at least start time + startOffset.
        kStartOffset = 2,
        // The next clip's out time becomes at most start time + endOffset.
        kEndOffset = 4,
    };

    float currentTime = 0.0f;
    // The current clip's in and out times in seconds, and its speed.
    float clipIn = 0.0f;
    float clipOut = 0.0f;
    float speed = 1.0f;
    uint32_t restartFlags = 0;
    float pendingStartTime = 0.0f;
    float startOffset = 0.0f;
    float endOffset = 0.0f;
    const AnimClip* currentClip = nullptr;
    const AnimSeq* currentSequence = nullptr;
    const AnimSeqEntry* currentEntry = nullptr;
    const AnimStateDef* currentState = nullptr;
    AnimationInst* instance = nullptr;
    // The play window of the current clip's reel.
    AnimReelWindow window;
};

} // namespace vyk
