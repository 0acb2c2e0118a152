#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykScene/world/Light.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class CellGroup;

// How the cell groups are statically lit.
namespace LightingMode {
enum : int32_t { None = 0, VertexLighting = 1, Lightmaps = 2 };
}
// Whether static lighting is generated or read. This program only reads it.
namespace LightingSource {
enum : int32_t { GenerateLighting = 1, ReadFromFile = 2 };
}

// The level's static-lighting settings and their application to the loaded cell groups. The settings come
// from the level's light settings file (name + ".lit", four raw int32: mode, sample mode, source, reserved),
// cooked as a "liteinfo" resource so that a bigfile carries them, and the option "ReadLighting" may
// override them. The first settings taken hold for the rest of the run: once taken, or once lighting has
// been applied, later settings are discarded.
//
// The lights read their sampling settings (lightSampleMode, useIncidenceDecay) from the manager, which
// installs them while it exists.
class LightingManager : public ResourceLoader,
                        public LightSampling,
                        public Service<LightingManager, AllocKind::VykScene, "LightingManager"> {
public:
    static constexpr char kTypeId[] = "liteinfo";
    static constexpr char kExtension[] = ".lit";
    static constexpr char kCantBuildMessage[] = "You can't build lighting on this platform, only read it.\n";

    LightingManager();
    ~LightingManager() override;

    // Reads the settings file of the name (an empty name keeps the path asked for before) through a
    // resource build, or, without a file, applies the option. Nothing once settings were taken.
    void ReadSettings(const Symbol& name);
    // The option "ReadLighting" r over the current settings: with a mode set, only a negative r changes
    // it; -3 switches lighting off; another non-zero r reads from files, lightmaps for |r| = 1, else
    // vertex lighting.
    void ApplyReadLightingOption();
    // The cooked settings; nothing read while "Don't Build Lighting at Load Time" is set. Always null.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    // The four words of the settings; taken only while settings are accepted. A generating source with a
    // mode becomes ReadFromFile in an interactive run.
    void ReadSettingsData(ResourceInput& input);

    // Applies the mode to the groups, or to every registered group when groups is null: 0 gives every
    // terrain render setting 1; 1 reads vertex lighting; 2 reads or rebuilds the geometry caches, then
    // reads the lightmaps. The value is passed on unused.
    void ApplyLighting(const Array<CellGroup*>* groups, int32_t value);
    // Stops at the first failing group with -1; else the sum of the groups' bytes.
    int32_t ReadVertexLightingAll(const Array<CellGroup*>* groups);
    // The sum of the groups' results while it stays non-negative.
    int32_t ReadLightmapsAll(const Array<CellGroup*>* groups);
    int32_t RebuildGeometryAll(const Array<CellGroup*>* groups);

    // Writes the four words back to the settings path (in an interactive run, when settings are known).
    void WriteSettings();
    void LoadAndApplyOption(ResourceInput* input);
    void ApplyLightingIfKnown();
    void ReadVertexLightingChecked();
    void WriteGeometryAll();
    int32_t ReadGeometryAll();

    // The name ReadSettings is given for a region: the text after the first command-line word that starts
    // with "-lit=", when it is a plain resource name, else the region's name.
    static Symbol SettingsName(const Symbol& regionName);

    bool settingsKnown = false;
    bool acceptSettings = true;
    Symbol settingsPath;
    int32_t lightingMode = LightingMode::None;
    int32_t lightingSource = LightingSource::GenerateLighting;
    // Kept and written back unchanged.
    int32_t settingsReserved = 0;
};

// Makes the manager, registers the loader and the lighting debug flags.
LightingManager* CreateLightingManager();
void DestroyLightingManager();
void RegisterLightingDebugFlags();

} // namespace vyk
