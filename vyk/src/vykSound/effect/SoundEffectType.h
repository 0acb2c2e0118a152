#pragma once

#include "vykSound/core/SoundType.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

class SoundEffectInst;

// The sound type "effect": makes SoundEffect sounds and keeps the list of effect instances that hold a
// voice, a few of which it looks at each frame (round robin) to follow their positions.
class SoundEffectType : public SoundType {
public:
    // Playing instances looked at per frame.
    static constexpr int32_t kVisitsPerFrame = 10;

    SoundEffectType();
    ~SoundEffectType() override;

    // The registered type, or null.
    static SoundEffectType* Instance();

    Sound* CreateSound(const Symbol& name, const KeywordTable& definition) override;
    void Update(float dt) override;
    void SetGroupPaused(bool paused, SoundGroup* group) override;
    void StopAll() override;

    // Instances enter the list when their voice starts and leave it when they lose it.
    void AddPlaying(SoundEffectInst* instance);
    void RemovePlaying(SoundEffectInst* instance);
    const Array<SoundEffectInst*>& Playing() const { return m_playing; }

private:
    Array<SoundEffectInst*> m_playing;
    // The position of the last instance looked at.
    int32_t m_cursor = 0;
};

} // namespace vyk
