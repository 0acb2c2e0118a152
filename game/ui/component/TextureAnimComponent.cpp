/*
 * Ties a texture animation set to its entity's render state: Init makes the set, and Update
 * advances it or does nothing while there is none.
 */
#include "game/ui/component/TextureAnimComponent.h"

#include "vykRender/fx/TextureAnimSet.h"
#include "vykScene/creature/Creature.h"

TextureAnimComponent::TextureAnimComponent() = default;

TextureAnimComponent::~TextureAnimComponent() = default;

void TextureAnimComponent::StartTextureAnim()
{
    // A repeated call keeps the existing set instead of replacing it.
    if (Creature* entity = Entity(); entity && !m_textures)
        m_textures.reset(new (vyk::AllocKind::Ui) vyk::TextureAnimSet(&entity->RenderState()));
}

void TextureAnimComponent::UpdateTextureAnim(float dt)
{
    if (m_textures)
        m_textures->Update(dt);
}

void TextureAnimComponent::Init(const InitArgs& args)
{
    Component::Init(args);
    StartTextureAnim();
}

void TextureAnimComponent::Update(float dt)
{
    UpdateTextureAnim(dt);
}
