#pragma once

#include "game/ui/component/ScreenCut.h"

#include <memory>

namespace vyk {
class TextureAnimSet;
}

// A highlight flash over one HUD element: the entity's model, tinted by a colour fade of key frames and
// shown while the fade runs, with its texture frames cycling all the while. Unlike a plain screen cut it
// draws its own model, not a full-screen quad.
class HilitComponent : public ScreenCut {
public:
    // The texture frame cycle on texture key 0, looping.
    static constexpr float kFramesPerSecond = 10.0f;

    HilitComponent();
    ~HilitComponent() override;

    // The cut's Init, the texture animation, then once: the frame cycle, clear white, hidden.
    void Init(const InitArgs& args) override;
    // The fade, then the texture animation.
    void Update(float dt) override;
    // The tinted model while the fade shows it.
    void Draw() override;
    using ScreenCut::Init;
    using ScreenCut::Update;

    bool IsPrepared() const { return m_prepared; }

private:
    std::unique_ptr<vyk::TextureAnimSet> m_textures;
    bool m_prepared = false;
};
