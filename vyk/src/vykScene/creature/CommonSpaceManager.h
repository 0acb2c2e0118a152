#pragma once

#include "vykScene/world/Space.h"
#include "vykSys/memory/Service.h"

#include <cstdint>
#include <memory>

// The game's spaces: the common space, where the level's regions put their cell groups and which the game
// camera draws, and a row of further spaces, the first of which holds the front end's and the UI's
// regions. The spaces live as long as the manager.
class CommonSpaceManager : public vyk::Service<CommonSpaceManager, vyk::AllocKind::TqCommon, "CommonSpaceManager"> {
public:
    static constexpr int32_t kFurtherSpaceCount = 10;

    vyk::Space* CommonSpace() const { return m_commonSpace.get(); }
    // index 0 to kFurtherSpaceCount - 1; null outside.
    vyk::Space* FurtherSpace(int32_t index) const;
    vyk::Space* UISpace() const { return FurtherSpace(0); }

    // The common space, or null while there is no manager.
    static vyk::Space* Common();

private:
    friend Service;
    CommonSpaceManager();

    std::unique_ptr<vyk::Space> m_commonSpace;
    std::unique_ptr<vyk::Space> m_spaces[kFurtherSpaceCount];
};
