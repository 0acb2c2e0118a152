#pragma once

#include <cstdint>

namespace vyk {

// Everything that runs over several frames: behaviours, script threads, effect, sound and timer
// sequences. The owner updates it once per step with a value of its choosing (a time step, a
// message) while it is running, and stops it when it is no longer wanted. The value is pointer-sized
// because owners pass pointers through it.
class Sequence {
public:
    // Ends the sequence. Implementations free themselves here (a script thread or a timer sequence
    // deletes itself, a behaviour detaches from its owner): the caller must not touch it afterwards.
    virtual void Stop() = 0;
    // True while the sequence still has work.
    virtual bool IsRunning() = 0;
    virtual void Update(uintptr_t argument) = 0;
    virtual ~Sequence() = default;
};

} // namespace vyk
