/*
 * Keeps the settings record and the settings store in step through one table, kValues, which gives
 * the name, offset, size and default of a stored field. SetDefaults, Load and Save walk that table
 * and copy raw bytes, choosing by size between a 32-bit number and a binary block. Load starts
 * from the defaults, so a value that cannot be read as a number leaves its default standing. Both
 * Load and Save need a settings store and a product name before they touch a key.
 */
#include "vykApp/system/PcSettings.h"

#include "platform/store/SettingsStore.h"
#include "vykApp/system/System.h"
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

// The field's own name becomes its name in the store, so renaming a field in the record loses the
// values already stored for it.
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

// A new stored field needs its declaration, a row in the table and a higher kStoredValueCount; a
// row without the new count does not compile.
static_assert(sizeof kValues / sizeof kValues[0] == PcSettings::kStoredValueCount);

uint8_t* FieldOf(PcSettings& settings, const StoredValue& value)
{
    return reinterpret_cast<uint8_t*>(&settings) + value.offset;
}

const uint8_t* FieldOf(const PcSettings& settings, const StoredValue& value)
{
    return reinterpret_cast<const uint8_t*>(&settings) + value.offset;
}

} // namespace

PcSettings PcSettings::Defaults()
{
    PcSettings settings;
    settings.SetDefaults();
    return settings;
}

void PcSettings::SetDefaults()
{
    // MouseFactor is derived, not stored, so it has no row to restore it and must be carried
    // across the memset.
    const float mouseFactor = MouseFactor;
    memset(static_cast<void*>(this), 0, sizeof *this);
    MouseFactor = mouseFactor;
    // The two 16-byte identifiers are passed over here and stay zero from the memset. The default
    // is copied as integer bits, which suits the float MipmapBias only because its default is 0,
    // the same bits as 0.0f.
    for (const StoredValue& value : kValues)
        if (value.size == sizeof(int32_t))
            memcpy(FieldOf(*this, value), &value.defaultValue, sizeof(int32_t));
    DisplayWidth = 800;
    DisplayHeight = 600;
    DisplayModeOverride = 0;
    GamepadCamera = 1;
}

vyk::String PcSettings::Key()
{
    return vyk::String::FromText("SOFTWARE\\Wexmoor\\") + vyk::GameName() + "\\1.00.000";
}

namespace {

// The key names the product: without a game object there is none, and a key with an empty part would
// read or overwrite settings that belong to no game.
bool HasProductName(const char* operation)
{
    if (!vyk::GameName().IsEmpty())
        return true;
    DebugPrint("PcSettings::%s: no game has set its product name, so there is no settings key\n", operation);
    return false;
}

} // namespace

bool PcSettings::Load()
{
    // Comes before the early returns, so a failed load still leaves a usable record. MouseFactor
    // is worked out only at the end: a sensitivity of 10 gives 1 + 0.1 = 1.1, and 12 gives 2.25 +
    // 0.1 = 2.35.
    SetDefaults();
    if (!HasProductName("Load"))
        return false;
    const vyk::SettingsStore* store = vyk::SettingsStore::Instance();
    const vyk::String key = Key();
    if (!store || !store->HasKey(key.CText()))
        return false;
    for (const StoredValue& value : kValues) {
        if (value.size == sizeof(uint32_t)) {
            uint32_t bits;
            if (store->QueryDword(key.CText(), value.name, &bits))
                memcpy(FieldOf(*this, value), &bits, sizeof bits);
        } else {
            store->QueryBinary(key.CText(), value.name, FieldOf(*this, value), value.size);
        }
    }
    // Any stored number is taken: the difference is made in 64 bits, where the smallest one cannot overflow.
    MouseFactor = std::pow(1.5f, float(int64_t(MouseSensitivity) - 10)) + 0.1f;
    return true;
}

bool PcSettings::Save() const
{
    vyk::SettingsStore* store = vyk::SettingsStore::Instance();
    if (!store) {
        DebugPrint("PcSettings::Save: there is no settings store to write to\n");
        return false;
    }
    if (!HasProductName("Save"))
        return false;
    const vyk::String key = Key();
    for (const StoredValue& value : kValues) {
        // ExtendedDialog is read by Load but left out here, so saving never changes what the store
        // holds for it.
        if (strcmp(value.name, "ExtendedDialog") == 0)
            continue;
        if (value.size == sizeof(uint32_t)) {
            uint32_t bits;
            // Copying bytes instead of converting lets negative numbers such as a RenderDeviceID
            // of -1, and the float, come back unchanged from Load.
            memcpy(&bits, FieldOf(*this, value), sizeof bits);
            store->SetDword(key.CText(), value.name, bits);
        } else {
            store->SetBinary(key.CText(), value.name, FieldOf(*this, value), value.size);
        }
    }
    // The values are already set in the store at this point, so false here means that only writing
    // the store out failed.
    return store->Save();
}
