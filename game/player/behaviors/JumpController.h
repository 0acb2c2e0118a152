#pragma once

#include <cstdint>

// A jump as the class data describes it (little-endian, packed): the height and the distance it reaches
// and the seconds it rises and falls.
struct JumpTuneBlock {
    float height;
    float distance;
    float riseTime;
    float fallTime;
};
static_assert(sizeof(JumpTuneBlock) == 16);

// A variant of a jump in the class data: each value above 0 takes the place of the base jump's.
struct JumpVariantBlock {
    float height;
    float distance;
    float riseTime;
    float fallTime;
};
static_assert(sizeof(JumpVariantBlock) == 16);

// What the variant's user scales the variant by.
struct JumpVariantParams {
    float heightScale = 1.0f;
    float distanceScale = 1.0f;
};

// The shape of one jump: how high and far, how long it rises and falls, and the launch speed and the
// gravities that give that shape.
class JumpController {
public:
    static constexpr float kDefaultHeight = 40.0f;
    static constexpr float kDefaultDistance = 100.0f;
    static constexpr float kDefaultRiseTime = 0.4f;
    static constexpr float kDefaultFallTime = 0.4f;

    JumpController() { Shape(); }

    // Takes the block's shape. A block that gives no jump height (none, or a height, rise time or fall time
    // not above 0) is reported with the name and the defaults stay.
    void Set(const JumpTuneBlock* block, const char* name);
    // This jump becomes the base jump with the variant's values in place of the base's, scaled by the
    // parameters.
    void Derive(const JumpVariantBlock& variant, const JumpVariantParams& params, const JumpController& base);

    float Height() const { return m_height; }
    float Distance() const { return m_distance; }
    float RiseTime() const { return m_riseTime; }
    float FallTime() const { return m_fallTime; }
    // Upward speed at the take-off, units per second.
    float LaunchSpeed() const { return m_launchSpeed; }
    // Downward accelerations while rising and while falling, units per second squared.
    float RiseGravity() const { return m_riseGravity; }
    float FallGravity() const { return m_fallGravity; }
    // Forward speed over the whole jump.
    float ForwardSpeed() const { return m_forwardSpeed; }

private:
    // The speeds and gravities from the height, distance and times.
    void Shape();

    float m_height = kDefaultHeight;
    float m_distance = kDefaultDistance;
    float m_riseTime = kDefaultRiseTime;
    float m_fallTime = kDefaultFallTime;
    float m_launchSpeed = 0.0f;
    float m_riseGravity = 0.0f;
    float m_fallGravity = 0.0f;
    float m_forwardSpeed = 0.0f;
};
