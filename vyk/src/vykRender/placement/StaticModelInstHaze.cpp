#include "vykRender/placement/StaticModelInst.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/placement/HazeBand.h"

// The placement's haze band slots, over the band's geometry in HazeBand: the band is taken from the program's
// device and placed by the placement's transform.

namespace vyk {

void StaticModelInst::BuildHazeBand(RenderModelData* data)
{
    const RenderDevice* device = RenderDevice::Instance();
    if (data && device)
        vyk::BuildHazeBand(*data, GetTransform(), *device);
}

void StaticModelInst::UpdateHazeBand()
{
    vyk::UpdateHazeBand(GetRenderData(), GetTransform(), RenderDevice::Instance());
}

void StaticModelInst::BuildClipped(PrimGroup& out, const PrimGroup& group, Array<Vec3>& positions,
                                   Array<Vec3>* normals, float lo, float invRange)
{
    vyk::BuildClipped(out, group, positions, normals, HazeBandRange{GetTransform(), lo, invRange});
}

int32_t StaticModelInst::MakePrivateElements(RenderModelData& data)
{
    return vyk::MakePrivateElements(data);
}

} // namespace vyk
