#pragma once

#include "vykRender/device/FullScreenFx.h"

namespace vyk {

// Starts a warp over a picture of a rigid model drawn to fill the display: the model's x and y bounds are
// stretched over the display, the warp (its null functions replaced by the default warp's, and one that
// never finishes) is handed to the render device, and the model is drawn for two frames, one for each of
// the display's two buffers, so that the warp finds the picture whichever it grabs. A missing model, one
// that is not rigid or has no rigid render model or no extent, is reported and sets no warp. Used by the
// game's front-end hook.
void SetupFullScreenWarp(const char* modelName, WarpVertexFunction vertex, WarpParameterFunction parameter,
                         WarpFinishedFunction finished);

} // namespace vyk
