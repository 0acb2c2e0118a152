#pragma once

#include "vykSys/time/Runnable.h"

#include <cstdint>

// Watches the HUD buttons on the front end for the cheat sequence and sets the global cheat flag when it is
// entered. The sequence is left, left, right, right, up, down, left, right (the HUD channels 117, 117, 118,
// 118, 119, 120, 117, 118: the arrow keys or the pad's d-pad). Only fresh presses of the HUD channels 115
// to 122 count; a press that does not continue the sequence starts it again (and counts as its first step
// when it is one). The game hook makes one at start-up and runs it with its runnables while the front
// end's menu shows, never in play.
class FrontEndCheatCodeListener : public vyk::Runnable {
public:
    static constexpr int32_t kSequence[] = {117, 117, 118, 118, 119, 120, 117, 118};
    static constexpr int32_t kSequenceLength = int32_t(sizeof(kSequence) / sizeof(kSequence[0]));
    static constexpr int32_t kFirstWatchedChannel = 115;
    static constexpr int32_t kLastWatchedChannel = 122;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Reads this frame's presses from the game's Input; the argument is not used.
    void Run(uintptr_t argument) override;
    // Takes one fresh press of the channel.
    void Press(int32_t channel);

    // How many steps of the sequence are entered.
    int32_t Progress() const { return m_progress; }

private:
    int32_t m_progress = 0;
};
