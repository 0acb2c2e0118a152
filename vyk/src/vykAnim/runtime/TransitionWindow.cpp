#include "vykAnim/runtime/TransitionWindow.h"

#include "vykAnim/lookup/AnimTables.h"

namespace vyk {

bool TransitionWindow::Advance(float now, float previous, float speed, AnimMotion* motionOut, void* owner) const
{
    if (!transition) {
        if (motionOut)
            *motionOut = AnimMotion{};
        return false;
    }
    // The transition's events lie on the window's own time line, from its start in the direction of play.
    if (transition->events) {
        if (speed > 0.0f)
            transition->events->FireCrossed(now - start, previous - start, owner);
        else
            transition->events->FireCrossed(end - now, end - previous, owner);
    }
    if (!motionOut)
        return false;
    const float length = end - start;
    if (!transition->motion || length == 0.0f) {
        *motionOut = AnimMotion{};
        return false;
    }
    const float f = (now - previous) / length;
    motionOut->translation = transition->motion->translation * f;
    motionOut->rotation = transition->motion->rotation * f;
    motionOut->scale = transition->motion->scale * f;
    return true;
}

} // namespace vyk
