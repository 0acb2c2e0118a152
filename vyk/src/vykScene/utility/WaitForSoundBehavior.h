#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class SoundInst;

// The value of a script's Sound variable as the behaviours that wait on it see it: a counted object that
// holds the sound's playing instance and releases it when it goes.
class ScriptSoundValue : public RefCount {
public:
    // Null while the value holds none.
    virtual SoundInst* PlayingInstance() const = 0;
};

// Waits until a script's sound has stopped. It holds the sound value counted, so the instance it reads
// is never one the value has released.
class WaitForSoundBehavior final : public CreatureBehavior {
public:
    String Name() override;
    // The record is the script's sound value; without one it finishes.
    void Init(const void* initData) override;
    void HandleProcess(ProcessMsg& msg) override;

private:
    RefCountPtr<ScriptSoundValue> m_sound;
};

} // namespace vyk
