#pragma once

#include "vykRender/pc/RenderContextImpl.h"
#include "vykSys/math/Matrix.h"

#include <memory>

namespace rendertest {

// A device render context at the world transform with every draw flag, posed by the skeleton instance
// (which it owns) over the skeleton when they are given.
inline std::unique_ptr<vyk::RenderContextImpl> Context(const vyk::Matrix& world = vyk::Matrix(),
                                                       vyk::AnimationInst* skeletonInstance = nullptr,
                                                       const vyk::Skeleton* skeleton = nullptr)
{
    return std::unique_ptr<vyk::RenderContextImpl>(
        vyk::CreateRenderContextImpl(world, 0xFFFF, skeletonInstance, skeleton));
}

} // namespace rendertest
