#pragma once

#include "vykScene/world/Space.h"
#include "vykSys/memory/Service.h"

#include <cstdint>
#include <memory>

// The game's spaces: the common space, where the level's regions put their cell groups and which the game
// camera draws, and a row of further spaces, the first of which holds the front end's and the UI's
// regions. The camera views take the first overlaySpaceCount of them as the spaces their overlay cameras
// draw, one each in the order the views are made. The spaces live as long as the manager.
class CommonSpaceManager : public vyk::Service<CommonSpaceManager, vyk::AllocKind::TqCommon, "CommonSpaceManager"> {
public:
    // What the game makes it with.
    static constexpr int32_t kGameFurtherSpaces = 10;
    static constexpr int32_t kGameOverlaySpaces = 10;

    vyk::Space* CommonSpace() const { return m_commonSpace.get(); }
    // index 0 to FurtherSpaceCount() - 1; null outside.
    vyk::Space* FurtherSpace(int32_t index) const;
    vyk::Space* UISpace() const { return FurtherSpace(0); }
    // The further space the camera view made index-th draws over its picture; null past the overlay count.
    vyk::Space* OverlaySpace(int32_t index) const;
    int32_t FurtherSpaceCount() const { return m_furtherSpaceCount; }
    int32_t OverlaySpaceCount() const { return m_overlaySpaceCount; }

    // The common space, or null while there is no manager.
    static vyk::Space* Common();

private:
    friend Service;
    // A negative count counts as none; the overlays are at most the further spaces there are.
    explicit CommonSpaceManager(int32_t furtherSpaceCount = kGameFurtherSpaces,
                                int32_t overlaySpaceCount = kGameOverlaySpaces);

    std::unique_ptr<vyk::Space> m_commonSpace;
    std::unique_ptr<std::unique_ptr<vyk::Space>[]> m_spaces;
    int32_t m_furtherSpaceCount;
    int32_t m_overlaySpaceCount;
};
