#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/renderdata/RenderModelData.h"

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// Components below 0 are limited too, so that a slightly negative colour from the lighting tools is
// black rather than a wrapped bright byte; a component that is not a number counts as 0.
uint8_t ColourByte(float component)
{
    const float limited = component > 1.0f ? 1.0f : (component >= 0.0f ? component : 0.0f);
    return uint8_t(int32_t(limited * 255.0f));
}

} // namespace

RME_modelcolors* BuildModelColors(const Array<Vec4>& colours)
{
    if (colours.IsEmpty())
        return nullptr;
    auto* element = new RME_modelcolors;
    element->records.Reserve(colours.Count());
    for (const Vec4& c : colours)
        element->records.Add(ModelColor{ColourByte(c.x), ColourByte(c.y), ColourByte(c.z), ColourByte(c.w)});
    return element;
}

void BuildPixmapElements(RenderModelData& data, const StaticLightingData& record)
{
    data.ClearElement(Slot::lightmaps);
    data.ClearElement(Slot::diffuse);
    data.ClearElement(Slot::colorext);
    if (!(record.flags & StaticLightingData::kHasLightmaps)) {
        data.SetElementMarked(Slot::colorext, BuildModelColors(record.vertexColoursDrawn));
        return;
    }
    if (record.lightmapPixmaps.IsEmpty())
        return;
    auto* lightmaps = new RME_pixmaps;
    lightmaps->records.Reserve(record.lightmapPixmaps.Count());
    for (const RefCountPtr<Pixmap>& pixmap : record.lightmapPixmaps) {
        PixmapEntry entry;
        entry.frames.Add(pixmap);
        entry.currentPixmap = pixmap;
        entry.currentFrame = 0;
        lightmaps->records.Add(entry);
    }
    data.SetElementMarked(Slot::lightmaps, lightmaps);
    data.SetElementMarked(Slot::diffuse, BuildModelColors(record.lightmapColoursDrawn));
}

} // namespace vyk
