#include "game/player/behaviors/JumpController.h"

#include "vykSys/log/DebugLog.h"

void JumpController::Set(const JumpTuneBlock* block, const char* name)
{
    if (!block || !(block->height > 0.0f) || !(block->riseTime > 0.0f) || !(block->fallTime > 0.0f)) {
        DebugPrint("%s:Can't set jump height, use defaults (jump will be way off)", name ? name : "");
        return;
    }
    m_height = block->height;
    m_distance = block->distance;
    m_riseTime = block->riseTime;
    m_fallTime = block->fallTime;
    Shape();
}

void JumpController::Derive(const JumpVariantBlock& variant, const JumpVariantParams& params,
                            const JumpController& base)
{
    m_height = (variant.height > 0.0f ? variant.height : base.m_height) * params.heightScale;
    m_distance = (variant.distance > 0.0f ? variant.distance : base.m_distance) * params.distanceScale;
    m_riseTime = variant.riseTime > 0.0f ? variant.riseTime : base.m_riseTime;
    m_fallTime = variant.fallTime > 0.0f ? variant.fallTime : base.m_fallTime;
    if (!(m_height > 0.0f)) {
        m_height = base.m_height;
        m_distance = base.m_distance;
    }
    Shape();
}

void JumpController::Shape()
{
    // Rising to the height in the rise time under a constant deceleration, falling from it in the fall
    // time from rest.
    m_launchSpeed = 2.0f * m_height / m_riseTime;
    m_riseGravity = 2.0f * m_height / (m_riseTime * m_riseTime);
    m_fallGravity = 2.0f * m_height / (m_fallTime * m_fallTime);
    m_forwardSpeed = m_distance / (m_riseTime + m_fallTime);
}
