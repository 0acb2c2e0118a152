#pragma once

#include "platform/audio/AudioMixer.h"

namespace vyk {

// The thread that pulls blocks from the mixer and where they go: the audio device, or nowhere at the
// pace of real time. Made and owned by the mixer while it is open.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling blocks; false when the output cannot be opened.
    virtual bool Start() = 0;
    // Stops pulling: no RenderBlock of the mixer runs after it returns.
    virtual void Stop() = 0;
    // Stops pulling as Stop does, but keeps what the output opened, so that the next Start resumes it
    // at once. Stop ends what is kept.
    virtual void Hold() { Stop(); }

    // The output of a kind for a mixer; null for the offline kind, which has none.
    static AudioOutput* Create(AudioOutputKind kind, AudioMixer* mixer);
};

} // namespace vyk
