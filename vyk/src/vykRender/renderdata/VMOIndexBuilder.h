#pragma once

#include "vykSys/math/Vec3.h"

namespace vyk {

// Gives each vertex of an animated model its place on a vertex/material override curve, from its
// position alone, so that vertices can move with different phases of the same wave. Every result lies in
// [0, kMaxIndex]: below 1, so that an index scaled by the curve's sample count never reaches its end. A
// result that is not a number (a position that is not one) reads 0.
class VMOIndexBuilder {
public:
    // 0x3F7FF972, the largest index a builder gives.
    static constexpr float kMaxIndex = 0.9999f;

    virtual ~VMOIndexBuilder() = default;
    virtual float Build(const Vec3& position) const = 0;

    // value clamped to [0, kMaxIndex]; not a number reads 0.
    static float Clamp(float value);
};

// The same index for every vertex.
class ConstVMOIndexBuilder : public VMOIndexBuilder {
public:
    // Holds the value clamped.
    explicit ConstVMOIndexBuilder(float value);
    float Build(const Vec3& position) const override;

private:
    float m_value;
};

// A scattered index that depends only on the position: the same position always gives the same value.
class RandomVMOIndexBuilder : public VMOIndexBuilder {
public:
    float Build(const Vec3& position) const override;
};

// The distance from a centre, as the fraction of the period it has gone into its current period, so that
// rings of vertices one period apart move together.
class DistFromCenterVMOIndexBuilder : public VMOIndexBuilder {
public:
    DistFromCenterVMOIndexBuilder(const Vec3& center, float period);
    float Build(const Vec3& position) const override;

private:
    Vec3 m_center;
    float m_period;
    float m_inversePeriod; // 0 for a period of 0, whose indices are all 0
};

// The same fraction for the distance from a plane through a point, on either side.
class DistFromPlaneVMOIndexBuilder : public VMOIndexBuilder {
public:
    // A normal shorter than 0.0001 (or not a number) stands for (0, 1, 0); any other is made unit length.
    DistFromPlaneVMOIndexBuilder(const Vec3& point, const Vec3& normal, float period);
    float Build(const Vec3& position) const override;

private:
    Vec3 m_point;
    Vec3 m_normal;
    float m_period;
    float m_inversePeriod; // 0 for a period of 0
};

} // namespace vyk
