#pragma once

#include "vykSound/core/ListedInstanceType.h"

#include <cstdint>

namespace vyk {

class FrameDevice;
class SoundEffectInst;

// The sound type "effect": makes SoundEffect sounds and keeps the list of effect instances that hold a
// voice and the list of looping ones waiting to start, a few of each it looks at every frame (round
// robin) to follow their positions. It counts the effect starts for its debug page.
class SoundEffectType : public ListedInstanceType<SoundEffectInst> {
public:
    // Playing instances looked at per frame.
    static constexpr int32_t kVisitsPerFrame = 10;
    // Waiting instances looked at per frame.
    static constexpr int32_t kWaitingVisitsPerFrame = 5;

    SoundEffectType();
    ~SoundEffectType() override;

    // The sound manager's type, or null without a manager.
    static SoundEffectType* Instance();

    Sound* CreateSound(const Symbol& name, const KeywordTable& definition) override;
    void Update(float dt) override;

    // Instances enter the list when their voice starts and leave it when they lose it.
    void AddPlaying(SoundEffectInst* instance);
    void RemovePlaying(SoundEffectInst* instance);
    void AddWaiting(SoundEffectInst* instance);
    void RemoveWaiting(SoundEffectInst* instance);

    void CountStart() { ++m_starts; }
    // The voices in pairs with the wave of the effect that owns each, then the starts since the last
    // page, whose count starts again.
    void ShowDebugPage(FrameDevice& device);

private:
    int32_t m_starts = 0;
};

} // namespace vyk
