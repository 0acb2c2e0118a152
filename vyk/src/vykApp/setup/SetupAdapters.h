#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// A display mode as the setup step sees it; Format is the display format code stored in ScreenDepth.
struct SetupMode {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Format = 0;
    int32_t CanAntialias = 0;
    int32_t Bpp = 0;
    int32_t RefreshRate = 0; // Hz, 0 when the adapter gives none
};

// A display adapter as the setup step sees it: what it is, whether the game can run on it, and the
// capabilities that decide which options may be chosen.
struct SetupAdapter {
    uint8_t Identifier[16] = {};
    char Description[128] = {};
    bool NotCapable = false;
    bool NoWindowed = false;
    bool HasMipmaps = false;
    bool HasFullScreenEffects = false;
    bool NeedsReducedTextures = false;
    bool HasNPatches = false;
    bool HasGamma = false;
    int32_t FirstMode = 0; // index of its first mode in the table's mode list
    int32_t ModeCount = 0;
};

// The adapters and their modes, each adapter's modes consecutive in one list.
class SetupAdapterTable {
public:
    int32_t AdapterCount() const { return m_adapters.Count(); }
    const SetupAdapter& Adapter(int32_t adapter) const { return m_adapters[adapter]; }
    bool HasAdapter(int32_t adapter) const { return adapter >= 0 && adapter < m_adapters.Count(); }
    const SetupMode& Mode(int32_t adapter, int32_t mode) const
    {
        return m_modes[m_adapters[adapter].FirstMode + mode];
    }

    void Clear();
    // Adds an adapter (its FirstMode and ModeCount are set here) and its modes in list order.
    void Add(const SetupAdapter& adapter, const SetupMode* modes, int32_t modeCount);

private:
    Array<SetupAdapter> m_adapters{AllocKind::VykApp};
    Array<SetupMode> m_modes{AllocKind::VykApp};
};

// Where the setup step gets the machine's adapters from: the render device enumerates them, which this
// layer cannot reach, so the program hands its source in.
class SetupAdapterSource {
public:
    virtual ~SetupAdapterSource() = default;
    // Fills the table afresh.
    virtual void EnumerateAdapters(SetupAdapterTable* table) = 0;
};

} // namespace vyk
