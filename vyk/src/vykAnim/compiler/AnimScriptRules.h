#pragma once

#include <cstddef>
#include <cstdint>

namespace vyk {

class AnimScriptScanner;

// The entry points of the generated rule scanner (AnimScriptRules.l) and what its actions share with
// AnimScriptScanner.
struct AnimScriptRules {
    // How a number's digits are read.
    enum Unit : int32_t {
        kPlain,
        // Degrees, given as radians.
        kDegrees,
        // Frames at 30 a second, given as seconds.
        kFrames,
    };

    static void* Create(AnimScriptScanner* scanner);
    static void Destroy(void* rules);
    // The next token of the scanner the rules were made for.
    static int32_t Next(void* rules);

    // "st_end" is the one state label that never takes the extern name: every extern state machine ends
    // in the same place.
    static bool IsEndState(const char* text);

    static void* Allocate(size_t size);
    static void* Reallocate(void* block, size_t size);
    static void Release(void* block);
};

} // namespace vyk
