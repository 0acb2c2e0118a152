#pragma once

#include "vykFile/chunk/ChunkOutput.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class EditModel;

// Writes the first model of the list, an animated one, as the line-oriented text an external model
// converter reads: its joints with their pivots and vertex ranges, virtual joints grouping the vertices
// weighted to a second joint, the list triangles as quads, the vertex positions in the order the joints
// and virtual joints number them, and the joints' rotation limits. Lines are written only in text mode;
// progress goes to the standard output. The second-joint weights are written truncated to four decimals
// from a copy: the model's data is not changed.
//
// False, before the file is opened and with a message, for an empty list or a model without render data
// or without a second-joint weight and index for each vertex; false when the file cannot be opened or
// written.
bool WriteVYAniModel(const char* path, ChunkOutput::Mode mode, const Array<RefCountPtr<EditModel>>& models);

} // namespace vyk
