#pragma once

#include "vykSound/core/ListedInstanceType.h"
#include "vykSound/core/SoundType.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

class FrameDevice;
class LipStreamInst;
class StrStreamInst;

// The sound type "strstream": makes StrStream sounds, completes their definitions from the stream file's
// header, and keeps the stream budget: the list of playing stream instances (lip streams too), at most
// MaxAudioStreams long, and the list of looping instances waiting for room or for the listener to come
// within range. Each frame it looks at a few of each list, round robin.
class StrStreamType : public ListedInstanceType<StrStreamInst> {
public:
    static constexpr int32_t kPlayingVisitsPerFrame = 2;
    static constexpr int32_t kWaitingVisitsPerFrame = 15;

    StrStreamType();
    ~StrStreamType() override;

    // The sound manager's type, or null without a manager.
    static StrStreamType* Instance();

    Sound* CreateSound(const Symbol& name, const KeywordTable& definition) override;
    void Update(float dt) override;
    // Writes "looping", "samplecount", "channelcount" and "samplerate" from the header of the file named by
    // "wave" (or by the sound's name); nothing (with a message) when it cannot be read.
    void CompleteDefinitionOf(const Symbol& name, KeywordTable& definition) override;

    // Stops the playing instance of the lowest priority below the given one (the first of equals); false
    // when there is none.
    bool MakeRoom(int32_t priority);
    // Stops the n playing instances of the lowest priorities.
    void StopLowest(int32_t n);
    // The playing count against MaxAudioStreams, then the files of the first twelve playing instances.
    void ShowDebugPage(FrameDevice& device) const;

    void AddPlaying(StrStreamInst* instance);
    void AddWaiting(StrStreamInst* instance);
    // Takes the instance off both lists.
    void Remove(StrStreamInst* instance);
};

// The sound type "lipstream": makes LipStream sounds and keeps the lip streams whose voices run, whose
// lip positions it advances every frame.
class LipStreamType : public SoundType {
public:
    LipStreamType();
    ~LipStreamType() override;

    // The sound manager's type, or null without a manager.
    static LipStreamType* Instance();

    Sound* CreateSound(const Symbol& name, const KeywordTable& definition) override;
    void Update(float dt) override;
    void CompleteDefinitionOf(const Symbol& name, KeywordTable& definition) override;

    void Register(LipStreamInst* instance);
    void Unregister(LipStreamInst* instance);
    const Array<LipStreamInst*>& Running() const { return m_running; }

private:
    Array<LipStreamInst*> m_running;
};

} // namespace vyk
