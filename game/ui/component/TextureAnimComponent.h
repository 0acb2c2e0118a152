#pragma once

#include "game/ui/component/Component.h"

#include <memory>

namespace vyk {
class TextureAnimSet;
}

// A component that runs the texture animations (frame cycles, scrolls) of its entity's model.
class TextureAnimComponent : public Component {
public:
    TextureAnimComponent();
    ~TextureAnimComponent() override;

    // Makes the entity's texture animation set; nothing without an entity.
    void StartTextureAnim();
    // Advances the set by dt.
    void UpdateTextureAnim(float dt);
    // Null before StartTextureAnim and without an entity.
    vyk::TextureAnimSet* TextureAnims() const { return m_textures.get(); }

    // The base's Init, then StartTextureAnim.
    void Init(const InitArgs& args) override;
    void Update(float dt) override;
    using Component::Init;
    using Component::Update;

private:
    std::unique_ptr<vyk::TextureAnimSet> m_textures;
};
