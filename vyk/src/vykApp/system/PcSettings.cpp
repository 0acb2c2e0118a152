#include "vykApp/system/PcSettings.h"

#include "platform/store/SettingsStore.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// One stored value: its name, where it lives in the record, its size and its default.
struct StoredValue {
    const char* name;
    size_t offset;
    uint32_t size;
    int32_t defaultValue;
};

#define VALUE(field, defaultValue) {#field, offsetof(PcSettings, field), sizeof(PcSettings::field), defaultValue}

// In the order the values are written.
const StoredValue kValues[] = {
    VALUE(Windowed, 0),          VALUE(RenderDeviceID, -1),    VALUE(ModeID, 0),
    VALUE(ScreenWidth, 800),     VALUE(ScreenHeight, 600),     VALUE(ScreenDepth, 0),
    VALUE(TripleBuffer, 0),      VALUE(Filter, 1),             VALUE(MaxAnisotropy, 4),
    VALUE(VSync, 1),             VALUE(Antialias, 0),          VALUE(GammaLevel, 10),
    VALUE(MipmapBias, 0),        VALUE(RefreshRate, 0),        VALUE(MipMap, 1),
    VALUE(ReducedTextures, 0),   VALUE(UseNPatches, 1),        VALUE(UseStaticVBs, 1),
    VALUE(PureDevice, 0),        VALUE(SoftwareVP, 0),         VALUE(HardwareTransform, 1),
    VALUE(NoHardwareTween, 0),   VALUE(NoCPUSupport, 0),       VALUE(ShowDevTech, 0),
    VALUE(MotionBlur, 0),        VALUE(MouseSensitivity, 10),  VALUE(SkipMovies, 0),
    VALUE(MusicVolume, 9),       VALUE(SfxVolume, 9),          VALUE(BlockingMode, 0),
    VALUE(InvertMouse, 0),       VALUE(DisableModulate2x, 0),  VALUE(DisableHWDXTC, 0),
    VALUE(DisableVShader, 1),    VALUE(ForceRefDevice, 0),     VALUE(SwapUsingCopy, 0),
    VALUE(BrisalyzerMode, 0),    VALUE(ReduceMovieQuality, 0), VALUE(ForceDDrawMovieReplay, 0),
    VALUE(Use9xFileSys, 0),      VALUE(NoWBuffer, 0),          VALUE(ProgramsWarnings, 1),
    VALUE(InputDevice, 0),       VALUE(GraphicsDevice, 0),     VALUE(ExtendedDialog, 0),
};

#undef VALUE

static_assert(sizeof kValues / sizeof kValues[0] == PcSettings::kStoredValueCount);

PcSettings g_current;

uint8_t* FieldOf(const StoredValue& value)
{
    return reinterpret_cast<uint8_t*>(&g_current) + value.offset;
}

} // namespace

float PcSettings::MouseFactor = 1.1f;

PcSettings& PcSettings::Current()
{
    return g_current;
}

void PcSettings::SetDefaults()
{
    memset(&g_current, 0, sizeof g_current);
    for (const StoredValue& value : kValues)
        if (value.size == sizeof(int32_t))
            memcpy(FieldOf(value), &value.defaultValue, sizeof(int32_t));
    g_current.DisplayWidth = 800;
    g_current.DisplayHeight = 600;
    g_current.DisplayModeOverride = 0;
    g_current.GamepadCamera = 1;
}

bool PcSettings::Load()
{
    SetDefaults();
    const vyk::SettingsStore* store = vyk::SettingsStore::Instance();
    if (!store || !store->HasKey(kKey))
        return false;
    for (const StoredValue& value : kValues) {
        if (value.size == sizeof(uint32_t)) {
            uint32_t bits;
            if (store->QueryDword(kKey, value.name, &bits))
                memcpy(FieldOf(value), &bits, sizeof bits);
        } else {
            store->QueryBinary(kKey, value.name, FieldOf(value), value.size);
        }
    }
    MouseFactor = std::pow(1.5f, float(g_current.MouseSensitivity - 10)) + 0.1f;
    return true;
}

bool PcSettings::Save()
{
    vyk::SettingsStore* store = vyk::SettingsStore::Instance();
    if (!store) {
        DebugPrint("PcSettings::Save: there is no settings store to write to\n");
        return false;
    }
    for (const StoredValue& value : kValues) {
        if (strcmp(value.name, "ExtendedDialog") == 0)
            continue;
        if (value.size == sizeof(uint32_t)) {
            uint32_t bits;
            memcpy(&bits, FieldOf(value), sizeof bits);
            store->SetDword(kKey, value.name, bits);
        } else {
            store->SetBinary(kKey, value.name, FieldOf(value), value.size);
        }
    }
    return store->Save();
}
