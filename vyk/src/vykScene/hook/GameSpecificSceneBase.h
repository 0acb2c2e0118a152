#pragma once

#include "vykApp/frame/GameSpecificBase.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

class Creature;

namespace vyk {
class Matrix;
class String;
class ParticleEffect;
class PhysAnimEntity;
struct Vec3;
struct Vec4;
} // namespace vyk

// The scene's side of the engine's one hook into the game: what the scene and the main layer ask of the
// game's camera views and of its 2D UI stack. The game's hook derives from this class, so that one object
// answers both sides. Each default does nothing, as for a game without views or UI.
class GameSpecificSceneBase : public GameSpecificBase {
public:
    // The hook seen from the scene; null while there is none or while it is a hook of the engine alone.
    static GameSpecificSceneBase* Instance();

    // The camera views: their per-frame update with the frame time (they follow their targets), their
    // drawing of the world, and a text drawn at a world point in every view whose camera projects the point
    // onto the screen.
    virtual void UpdateCamViews(float /*seconds*/) {}
    virtual void DrawCamViews() {}
    virtual void DrawTextInCamViews(const vyk::Vec3& /*point*/, const vyk::Vec4& /*colour*/, const char* /*text*/)
    {
    }
    // From the top of the view stack down, the temporary views go while more than one view remains; then
    // the default view and every remaining view are reset. The creature reset calls it.
    virtual void ResetCamViews() {}
    // Appends the camera position of every view, in stack order; the region listings ask for it.
    virtual void CamViewPositions(vyk::Array<vyk::Vec3>& /*out*/) const {}
    // The 2D UI stack: its per-frame update, its drawing, and emptying it (its entries are deleted).
    virtual void UpdateUIStack() {}
    virtual void DrawUIStack() {}
    virtual void EmptyUIStack() {}

    // Places an effect on an entity: the effect follows it at the attach value (where on the entity), the
    // offset and the rotation.
    virtual void AttachEffect(vyk::ParticleEffect* /*effect*/, uint32_t /*attach*/, const vyk::Vec3& /*offset*/,
                              const vyk::Matrix& /*rotation*/, vyk::PhysAnimEntity* /*entity*/)
    {
    }
    // Starts restoring a saved game: the hook reloads the level at the saved checkpoint and runs the
    // callback once at its next restore step. The base has no saved games and does nothing.
    using RestoreCallback = void (*)(GameSpecificSceneBase* hook, int32_t value);
    virtual void StartRestoreGame(const void* /*savedGame*/, RestoreCallback /*callback*/, int32_t /*a*/, bool /*b*/)
    {
    }
    // The game's own object of a new creature, or null; and its end, when the creature is demolished.
    virtual void* CreateCreatureGameData(Creature* /*creature*/) { return nullptr; }
    virtual void DeleteCreatureGameData(Creature* /*creature*/, void* /*data*/) {}

    // Whether the actors of the entity type are made before every other actor of a region being loaded.
    virtual bool IsEarlyActorType(const vyk::String& /*type*/) const { return false; }
    // Whether creatures of a class with that class data (its tune data) may be made for a region's actors.
    virtual bool AcceptsCreatureClass(const void* /*classData*/) const { return true; }
};
