#include "vykRender/renderdata/VMOIndexBuilder.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vyk {

static_assert(std::bit_cast<uint32_t>(VMOIndexBuilder::kMaxIndex) == 0x3F7FF972u);

namespace {

float InverseOf(float period)
{
    return period != 0.0f ? 1.0f / period : 0.0f;
}

// The fraction of distance within its period: distance - n x period with n whole periods, in periods.
float FractionOfPeriod(float distance, float period, float inversePeriod)
{
    float periods = std::trunc(distance * inversePeriod);
    return (distance - periods * period) * inversePeriod;
}

double Fraction(double value)
{
    return value - std::trunc(value);
}

} // namespace

float VMOIndexBuilder::Clamp(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > kMaxIndex ? kMaxIndex : value;
}

ConstVMOIndexBuilder::ConstVMOIndexBuilder(float value) : m_value(Clamp(value)) {}

float ConstVMOIndexBuilder::Build(const Vec3&) const
{
    return m_value;
}

float RandomVMOIndexBuilder::Build(const Vec3& position) const
{
    // Three sine hashes of very different scales, summed at full precision and rounded once, so that the
    // value does not depend on how the compiler keeps its intermediates.
    double a = (std::sin(double(position.x)) + 1.0) * 7.0;
    double b = (std::sin(double(position.y)) + 1.0) * 147.0;
    double c = (std::sin(double(position.z)) + 1.0) * 95483.0;
    double sum = Fraction(a) + Fraction(b) + Fraction(c);
    return Clamp(static_cast<float>(sum * double(0.33333334f)));
}

DistFromCenterVMOIndexBuilder::DistFromCenterVMOIndexBuilder(const Vec3& center, float period)
    : m_center(center), m_period(period), m_inversePeriod(InverseOf(period))
{
}

float DistFromCenterVMOIndexBuilder::Build(const Vec3& position) const
{
    Vec3 offset;
    offset.Subtract(position, m_center);
    return Clamp(FractionOfPeriod(offset.Length(), m_period, m_inversePeriod));
}

DistFromPlaneVMOIndexBuilder::DistFromPlaneVMOIndexBuilder(const Vec3& point, const Vec3& normal, float period)
    : m_point(point), m_period(period), m_inversePeriod(InverseOf(period))
{
    if (!(normal.Length() >= 0.0001f))
        m_normal = {0.0f, 1.0f, 0.0f};
    else
        m_normal = normal.Normalized();
}

float DistFromPlaneVMOIndexBuilder::Build(const Vec3& position) const
{
    Vec3 offset;
    offset.Subtract(position, m_point);
    return Clamp(FractionOfPeriod(std::fabs(offset.Dot(m_normal)), m_period, m_inversePeriod));
}

} // namespace vyk
