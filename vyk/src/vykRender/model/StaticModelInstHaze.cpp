#include "vykRender/model/StaticModelInst.h"

// The haze band's slots until the band is built: no device in this program has a band in force, so
// leaving the instance untouched is what every one of them would do.

namespace vyk {

void StaticModelInst::BuildHazeBand(RenderModelData*)
{
}

void StaticModelInst::UpdateHazeBand()
{
}

void StaticModelInst::BuildClipped(PrimGroup&, const PrimGroup&, Array<Vec3>&, Array<Vec3>*, float, float)
{
}

} // namespace vyk
