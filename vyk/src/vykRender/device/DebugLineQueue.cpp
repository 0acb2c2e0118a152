/*
 * Draws the queued debug lines through the given device without emptying the queue.
 */
#include "vykRender/device/DebugLineQueue.h"

#include "vykRender/device/RenderDevice.h"

namespace vyk {

void DebugLineQueue::Draw(RenderDevice& device) const
{
    for (const DebugSegment& line : m_lines)
        device.DrawLine(line.pointA, line.pointB, line.colorA);
}

} // namespace vyk
