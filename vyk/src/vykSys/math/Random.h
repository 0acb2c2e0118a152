#pragma once

#include <cstdint>

namespace vyk {

// The engine's pseudo-random generator: an additive lagged Fibonacci sequence with lags 24 and 55 over a
// table filled from a multiplicative congruential generator. The lag indices always differ by 31 modulo 55
// (j - i). Callers turn values into ranges themselves (an angle is value * 2pi * 2^-32).
class Random {
public:
    static constexpr int kTableSize = 55;
    static constexpr int32_t kDefaultSeed = 12345;

    constexpr Random() { Seed(kDefaultSeed); }

    // Fills table[55] down to table[1] with seed and its successors; the lag indices stay where they are.
    constexpr void Seed(int32_t seed)
    {
        uint32_t v = static_cast<uint32_t>(seed);
        for (int k = kTableSize; k >= 1; --k) {
            table[k] = v;
            v = static_cast<uint32_t>(uint64_t{v} * 16807u % 2147483647u);
        }
    }

    uint32_t Next()
    {
        uint32_t result = table[j] += table[i];
        --i;
        --j;
        if (j == 0)
            j = kTableSize;
        else if (i == 0)
            i = kTableSize;
        return result;
    }

    int32_t i = 24;
    int32_t j = 55;
    // Indexed 1 to 55; entry 0 is not used. Sums wrap around in 32 bits.
    uint32_t table[kTableSize + 1] = {};
};

// Seeded with 12345 before any code runs; shared by all game code on the main thread, not locked.
extern constinit Random GlobalRandom;

}  // namespace vyk
