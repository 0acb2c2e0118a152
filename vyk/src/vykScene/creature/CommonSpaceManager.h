#pragma once

#include "vykSys/memory/Service.h"

#include <cstdint>
#include <memory>

namespace vyk {
class OutOfCellDrawableList;
} // namespace vyk

// The game's spaces: the common space, where the level's regions put their cell groups and which the game
// camera draws, and a row of further spaces, the first of which holds the front end's and the UI's
// regions. An entity's space is, to it, the list its drawable joins while it stands in no cell of the
// space. The spaces live as long as the manager.
class CommonSpaceManager : public vyk::Service<CommonSpaceManager, vyk::AllocKind::TqCommon, "CommonSpaceManager"> {
public:
    static constexpr int32_t kFurtherSpaceCount = 10;

    ~CommonSpaceManager();

    vyk::OutOfCellDrawableList* CommonSpace() const;
    // index 0 to kFurtherSpaceCount - 1; null outside.
    vyk::OutOfCellDrawableList* FurtherSpace(int32_t index) const;
    vyk::OutOfCellDrawableList* UISpace() const { return FurtherSpace(0); }

    // The common space, or null while there is no manager.
    static vyk::OutOfCellDrawableList* Common();

private:
    friend Service;
    CommonSpaceManager();

    class SpaceList;

    std::unique_ptr<SpaceList> m_commonSpace;
    std::unique_ptr<SpaceList> m_spaces[kFurtherSpaceCount];
};
