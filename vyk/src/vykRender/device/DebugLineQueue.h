#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

namespace vyk {

class RenderDevice;

// A line of a debug overlay, shaded from colour A at point A to colour B at point B.
struct DebugSegment {
    Vec4 colorA;
    Vec3 pointA;
    Vec4 colorB;
    Vec3 pointB;
};

// The device's queue of debug lines: any subsystem appends lines while a frame is simulated, the world
// drawing draws them, and the main layer empties the queue at the start of each simulation frame.
class DebugLineQueue {
public:
    void Add(const DebugSegment& line) { m_lines.Add(line); }
    // Every queued line in order, from point A to point B in colour A.
    void Draw(RenderDevice& device) const;
    void Clear() { m_lines.Clear(); }

    const Array<DebugSegment>& Lines() const { return m_lines; }

private:
    Array<DebugSegment> m_lines{AllocKind::VykRender};
};

} // namespace vyk
