#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

struct ReactTerm;

// The frames in which timed test references saw their tests hold, newest first: one entry per test per
// frame, each with its age in seconds. Aged once per frame; entries older than half a second go.
class ReactTestHistory {
public:
    struct Entry {
        // The test's first term.
        const ReactTerm* test;
        float age;
    };

    static constexpr float kMaxAge = 0.5f;
    // Timed references and windows count in sixtieths of a second.
    static constexpr float kSixtiethsPerSecond = 60.0f;

    // Whether an entry of the test has an age, in whole sixtieths truncated toward zero, within
    // [windowMin, windowMax]. The search ends at the first entry older than the window.
    bool Holds(const ReactTerm* test, int32_t windowMin, int32_t windowMax) const;
    // Puts {test, 0} at the front unless an entry of this frame (age exactly 0) has the test already;
    // tells whether it did.
    bool NoteHeld(const ReactTerm* test);
    // Adds dt to every age and drops the entries whose age is now above kMaxAge. dt is a frame's time and
    // never negative, so ages never fall from the front of the list to its back.
    void Age(float dt);

    const vyk::Array<Entry>& Entries() const { return m_entries; }

private:
    vyk::Array<Entry> m_entries{vyk::AllocKind::Player};
};
