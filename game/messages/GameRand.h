#pragma once

#include <cstdint>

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
        s_state = s_state * 214013u + 2531011u;
        return int32_t((s_state >> 16) & 0x7fffu);
    }

private:
    static inline uint32_t s_state = 1;
};
