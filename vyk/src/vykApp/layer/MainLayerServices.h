#pragma once

#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

class Creature;
class InputChannels;
namespace Debug {
class Table;
}

// Process-wide values of the simulation frame.
// Seconds of simulated time: advanced by each frame's step after slow motion, before time scaling.
extern float LayerClock;
// The number of creatures the last frame's creature step processed.
extern int32_t ProcessedCreatureCount;
// The creature time scales: entry 0 scales the frame's step for scripts, animation, terrain overrides
// and effects. All 1 at start.
constexpr int32_t kCreatureTimeScaleCount = 10;
extern float CreatureTimeScales[kCreatureTimeScaleCount];
void SetAllTimeScales(float scale);

// One of the main layer's default directed lights: direction (the light normalises it), ambient
// contribution and colour, RGBA.
struct DefaultLight {
    Vec4 direction;
    Vec4 ambient;
    Vec4 color;
};

// Everything the main layer calls outside the application frame: the input channels, the scripts, the
// render device, sound and animation, and the world's subsystems (creatures, collision, lighting,
// effects, regions, camera views, the 2D UI stack). The layer sits below those modules, so it reaches
// them only through this object, which the game implements over the real modules. Each default is what
// is true while the subsystem behind it holds nothing: an empty creature list processes no creature,
// no region request is queued, no camera view draws, there is no render device.
class MainLayerServices {
public:
    virtual ~MainLayerServices();

    // The services the debug texts and the frame profile print through, or null. Installed by the main
    // layer for its life.
    static MainLayerServices* Current();
    static MainLayerServices* SetCurrent(MainLayerServices* services);

    // Start-up and teardown (debug flags, creature registries, held resources, packages).
    virtual void RegisterCommonDebugFlags() {}
    virtual void ClearCreatureLists() {}
    // Registers a behaviour creator by name with the behaviour manager (the creature code's, the camera
    // code's or a 2D UI component's creator of that name).
    virtual void RegisterBehavior(const char* /*name*/) {}
    virtual bool HasRenderDevice() { return false; }
    virtual void CreateCommonInput() {}
    virtual void DestroyCommonInput() {}
    // Holds the "$default" pixmap, the "levelkeeper" creature factory and the loaded string tables
    // until ReleaseHeld.
    virtual void HoldDefaultPixmap() {}
    virtual void HoldLevelKeeperFactory() {}
    virtual void HoldStringTables() {}
    virtual void ReleaseHeld() {}
    // Loads a script package and holds it until ReleasePackages; false when it did not load.
    virtual bool LoadPackage(const char* /*name*/) { return false; }
    virtual void ReleasePackages() {}
    // Compiles the loaded packages; false on failure. The script message log between.
    virtual bool CompileScripts() { return true; }
    virtual int32_t ScriptMessageCount() { return 0; }
    virtual void FlushScriptMessages() {}
    // Spawns one creature of the class and deletes it again at once.
    virtual void SpawnAndDeleteCreature(const char* /*className*/) {}
    virtual void ApplyLevelKeeperDefaults() {}
    // The "creatures" debug table over the global creature list, kept until DeleteCreatureView.
    virtual void CreateCreatureView();
    virtual void DeleteCreatureView();
    virtual void ClearAllCreatures() {}
    virtual void RemoveCreatureClasses() {}
    virtual void CloseDebugLogFile() {}

    // The common input channels, or null while there are none.
    virtual InputChannels* CommonChannels() { return nullptr; }

    // The frame, in the order the layer calls them.
    // Answers true when a reset of every creature was pending (the 2D UI stack was emptied).
    virtual bool PerformPendingCreatureReset() { return false; }
    virtual void SoundManagerUpdate() {}
    virtual void AsyncReaderService() {}
    virtual void InputFrameHook() {}
    virtual void UpdateChannelSources() {}
    virtual void UIStackUpdate() {}
    virtual void RenderDeviceDebugKeyHook() {}
    virtual void ClearFrameItems() {}
    virtual void CreatureSimLodUpdate(float /*t*/) {}
    virtual void ScriptManagerUpdate(float /*s*/) {}
    virtual void AnimationSystemUpdate(float /*s*/) {}
    virtual int32_t ProcessCreatures() { return 0; }
    virtual void CreatureVMOManagerUpdate() {}
    virtual void TerrainVMOManagerUpdate(float /*t*/) {}
    virtual void ResolveCollisions(float /*t*/) {}
    virtual void UpdateMovedCreatures() {}
    virtual void EnvironmentBlendUpdate(float /*t*/) {}
    virtual void EndOfTickProcessCreatures() {}
    virtual void EffectManagerUpdate(float /*s*/) {}
    virtual void CamViewManagerUpdate(float /*t*/) {}
    virtual void SoundManagerEndFrame() {}
    virtual void RegionManagerUpdate() {}

    // The draw.
    virtual bool RenderDeviceLost() { return false; }
    virtual void CountRenderFrame() {}
    virtual void AddLight(const DefaultLight& /*light*/) {}
    virtual void CamViewManagerDraw() {}
    virtual void ConsoleDraw() {}
    virtual void UIStackDraw() {}
    virtual void ClearLights() {}
    virtual void SoundDebugDisplays() {}

    // Debug text: the next line of the render device's debug text, and a creature's text drawn at one
    // of its bones in every camera view that sees it.
    virtual void PrintLine(const char* /*text*/) {}
    virtual void DrawCreatureDebugTextAtBone(Creature* /*creature*/, const Vec4& /*color*/, int32_t /*bone*/,
                                             const char* /*text*/)
    {
    }

private:
    Debug::Table* m_creatureView = nullptr;
};

} // namespace vyk
