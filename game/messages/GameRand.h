#pragma once

#include <cstdint>
#include <initializer_list>

// The game's chance rolls: the classic C library linear congruential generator (state x 214013 + 2531011,
// 15 bits out), the same on every platform, so that a seeded sequence and the chance tables of the tune
// data roll alike everywhere. One state for the process; it starts seeded with 1.
class GameRand {
public:
    static constexpr int32_t kMax = 32767;

    static void Seed(uint32_t seed) { s_state = seed; }
    // The next value, 0 to kMax.
    static int32_t Next()
    {
        if (s_scriptAt < s_scriptCount)
            return s_script[s_scriptAt++];
        s_state = s_state * 214013u + 2531011u;
        return int32_t((s_state >> 16) & 0x7fffu);
    }

    // Tests script the rolls: Next hands out these values (at most kScriptMax, each 0 to kMax) in order
    // before it goes back to the generator, whose state they leave as it was.
    static constexpr int32_t kScriptMax = 64;
    static void Script(std::initializer_list<int32_t> values)
    {
        s_scriptAt = 0;
        s_scriptCount = 0;
        for (const int32_t value : values)
            if (s_scriptCount < kScriptMax)
                s_script[s_scriptCount++] = value;
    }
    // Scripted values not yet handed out.
    static int32_t ScriptLeft() { return s_scriptCount - s_scriptAt; }

private:
    static inline uint32_t s_state = 1;
    static inline int32_t s_script[kScriptMax] = {};
    static inline int32_t s_scriptCount = 0;
    static inline int32_t s_scriptAt = 0;
};
