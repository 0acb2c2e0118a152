/*
 * Runs a looping texture animation beside the screen cut's fade and hands the fade's colour to the
 * entity just before its model is drawn.
 */
#include "game/hud/HilitComponent.h"

#include "game/ui/component/ColorSettable.h"
#include "vykRender/fx/TextureAnimSet.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Allocator.h"

namespace {

constexpr int32_t kLoopingCycle = 1;
constexpr int32_t kTextureKey = 0;

} // namespace

HilitComponent::HilitComponent() = default;

// Defined here because the unique_ptr needs the complete TextureAnimSet to delete it, and the
// header only declares that class.
HilitComponent::~HilitComponent() = default;

void HilitComponent::Init(const InitArgs& args)
{
    ScreenCut::Init(args);
    Creature* entity = Entity();
    if (entity && !m_textures)
        m_textures.reset(new (vyk::AllocKind::Ui) vyk::TextureAnimSet(&entity->RenderState()));
    // On a later Init the steps below are skipped, so the frame cycle is not set again and the
    // entity is not hidden again here.
    if (m_prepared)
        return;
    if (m_textures)
        m_textures->SetFrameCycle(kFramesPerSecond, kLoopingCycle, kTextureKey);
    SetEntityColor(entity, vyk::Vec4{1.0f, 1.0f, 1.0f, 0.0f});
    if (entity)
        entity->SetHidden(true);
    m_prepared = true;
}

void HilitComponent::Update(float dt)
{
    ScreenCut::Update(dt);
    if (m_textures)
        m_textures->Update(dt);
}

void HilitComponent::Draw()
{
    if (!IsShown())
        return;
    SetEntityColor(Entity(), Colour());
    Component::Draw();
}
