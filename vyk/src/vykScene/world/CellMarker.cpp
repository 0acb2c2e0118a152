/*
 * Builds a marker with lower-cased name and label and, on destruction, lets go of its strings,
 * reels and model in that order.
 */
#include "vykScene/world/CellMarker.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykRender/model/Model.h"
#include "vykSys/text/TextTools.h"

namespace vyk {

CellMarker::CellMarker(const Matrix& transform, Model* model, AnimReel* reel, const String& name,
                       const String& label, uint8_t flag, int32_t intValue, float floatValue)
    : intValue(intValue), floatValue(floatValue), transform(transform), model(model), name(LowerCased(name)),
      label(LowerCased(label)), flag(flag)
{
    // A null reel leaves the array empty instead of adding a null entry.
    if (reel)
        reels.Add(RefCountPtr<AnimReel>(reel));
}

CellMarker::~CellMarker()
{
    label = String();
    name = String();
    reels.FreeStorage();
    model.Release();
}

} // namespace vyk
