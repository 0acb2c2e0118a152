#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// The camera views that feed the renderer, as the creature services see them: how many are active and
// where each one's camera stands. The scene's view manager implements it and installs itself; while none
// is installed there are no views.
class CamViewManager {
public:
    static CamViewManager* Instance();
    // Not owned; null uninstalls.
    static void SetInstance(CamViewManager* manager);

    virtual int32_t ActiveViewCount() const = 0;
    // The camera position of active view index (0 to ActiveViewCount() - 1).
    virtual Vec3 ViewPosition(int32_t index) const = 0;

protected:
    ~CamViewManager() = default;
};

} // namespace vyk
