#include "vykAnim/system/Animation.h"

#include "vykAnim/system/AnimationSystem.h"

namespace vyk {

Animation::~Animation()
{
    if (m_owner)
        m_owner->UnregisterAnimation(this);
}

} // namespace vyk
