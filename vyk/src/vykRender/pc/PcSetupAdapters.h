#pragma once

#include "vykApp/setup/SetupAdapters.h"

namespace vyk {

class GfxDevice;

// The setup step's adapters as the PC device enumerates them: over the given graphics device, or over a
// GL device of its own made for the enumeration and released after it. Used before the render device
// exists: the enumerating device stands in for it meanwhile.
class PcSetupAdapters : public SetupAdapterSource {
public:
    explicit PcSetupAdapters(GfxDevice* gfx = nullptr) : m_gfx(gfx) {}

    void EnumerateAdapters(SetupAdapterTable* table) override;

private:
    GfxDevice* m_gfx;
};

} // namespace vyk
