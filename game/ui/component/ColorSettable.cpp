/*
 * Tints an entity's model through its render context: setting writes a material-layer colour,
 * resetting restores the layer, and both then commit. The free functions do the work, so the class
 * methods only pass their own entity on.
 */
#include "game/ui/component/ColorSettable.h"

#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykScene/creature/Creature.h"

namespace {

// The material-layer colour kind the override writes.
constexpr int32_t kOverrideColourKind = 8;

// The render context of the entity's model; null without one.
vyk::RenderContext* ContextOf(Creature* entity)
{
    return entity ? entity->GetModelInstance().GetRenderContext() : nullptr;
}

} // namespace

void ColorSettable::ResetColor()
{
    ResetEntityColor(Entity());
}

void ColorSettable::SetColor(const vyk::Vec4& rgba)
{
    SetEntityColor(Entity(), rgba);
}

void SetEntityColor(Creature* entity, const vyk::Vec4& rgba)
{
    if (vyk::RenderContext* context = ContextOf(entity)) {
        context->SetMaterialLayerColor(kOverrideColourKind, rgba, 0, 0);
        context->Commit();
    }
}

void ResetEntityColor(Creature* entity)
{
    if (vyk::RenderContext* context = ContextOf(entity)) {
        context->RestoreMaterialLayer(0, 0);
        context->Commit();
    }
}

void ColorSettable::Init(const InitArgs& args)
{
    Component::Init(args);
    // The call is virtual, so a subclass that overrides ResetColor has its own version run during
    // Init.
    ResetColor();
}
