// The world's lights on 100k surface points: each point takes the sum of the surface intensities of 16
// lights, 8 omni and 8 spot lights, each with a near and a far fade, the spots with cones, every one
// weighed by the angle of incidence; no light casts shadows, so nothing is probed. Beside it runs a
// straightforward GLM loop that computes the same sums from the same settings; the setup checks that the
// two agree within float rounding.

#include "vykScene/world/Light.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using vyk::Light;
using vyk::OmniLight;
using vyk::PointLight;
using vyk::RefCountPtr;
using vyk::SpotLight;
using vyk::Vec3;

// Times the engine's lights against a GLM loop over one shared random scene. Scene sets up each
// light and, from the same numbers, the GlmLight that mirrors it, so a setting changed on one side
// has to be changed on the other. TheScene builds the scene on first use, runs both loops over it
// and ends the program if their sums differ. Both benchmarks fetch the scene there before their
// loops, so neither is timed without that check.
constexpr int32_t kPoints = 100000;
constexpr int32_t kLights = 16;
constexpr uint32_t kMask = 0x20;

// One light's settings as the GLM loop reads them.
struct GlmLight {
    // When false, the loop reads neither the axis nor the two cosines.
    bool spot;
    glm::vec3 position;
    glm::vec3 axis;
    float level;
    float farStart, farEnd, nearStart, nearEnd;
    float cosInner, cosOuter;
};

struct Scene {
    Scene()
    {
        vyk::Random random;
        auto uniform = [&](float lo, float hi) {
            // Dropping 8 bits and scaling by 1 / 2^24 turns a 32-bit draw into a fraction from 0
            // to just under 1; 24 bits are what a float holds exactly.
            return lo + (hi - lo) * float(random.Next() >> 8) * (1.0f / 16777216.0f);
        };
        auto unit = [&] {
            const Vec3 v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            // A vector too short to give a dependable direction is replaced by straight up, which
            // also avoids dividing by zero.
            return v.Length() > 1e-3f ? v.Normalized() : Vec3{0, 0, 1};
        };
        points.resize(kPoints);
        normals.resize(kPoints);
        for (int32_t i = 0; i < kPoints; ++i) {
            // Points reach up to z 50 and lights start at z 60, so no point comes nearer to a
            // light than about 10 units.
            points[i] = {uniform(-200, 200), uniform(-200, 200), uniform(-50, 50)};
            normals[i] = unit();
        }
        for (int32_t l = 0; l < kLights; ++l) {
            // Odd indices are spots, which gives 8 of each kind out of 16.
            const bool spot = l % 2 == 1;
            // The cast gives both branches of the choice the type PointLight*.
            RefCountPtr<PointLight> light = spot ? static_cast<PointLight*>(new SpotLight) : new OmniLight;
            const Vec3 position{uniform(-150, 150), uniform(-150, 150), uniform(60, 120)};
            const Vec3 angles{uniform(-0.6f, 0.6f), uniform(-0.6f, 0.6f), uniform(-3, 3)};
            const float farEnd = uniform(150, 300);
            light->SetPosition(position);
            light->SetLevel(uniform(0.5f, 2));
            light->SetFarFadeEnabled(true);
            light->SetFarFadeStart(farEnd * 0.5f);
            light->SetFarFadeEnd(farEnd);
            light->SetNearFadeEnabled(true);
            // The two ranges do not meet, so the near fade is at least about 10 wide and GlmFade
            // never divides by zero.
            const float nearStart = uniform(0, 10), nearEnd = uniform(20, 40);
            light->SetNearFadeStart(nearStart);
            light->SetNearFadeEnd(nearEnd);
            // The level is read back from the light, so both loops use the value it holds. The
            // axis and cosines given here are fillers that only a spot replaces.
            GlmLight g{spot, {position.x, position.y, position.z}, {0, 0, -1}, light->GetLevel(),
                       farEnd * 0.5f, farEnd, nearStart, nearEnd, 1, 1};
            if (spot) {
                auto* s = static_cast<SpotLight*>(light.Get());
                s->SetOrientation(angles);
                // Inner stays below outer, so cosInner is greater than cosOuter and the cone's
                // slope has a divisor above zero.
                const float inner = uniform(15, 30), outer = uniform(40, 70);
                s->SetInnerAngle(inner);
                s->SetOuterAngle(outer);
                // Taken from the light after its orientation is set, so the GLM side need not
                // repeat how angles become a direction.
                const Vec3& axis = s->GetSpotDirection();
                g.axis = {axis.x, axis.y, axis.z};
                g.cosInner = std::cos(inner * SpotLight::kRadiansPerDegree);
                g.cosOuter = std::cos(outer * SpotLight::kRadiansPerDegree);
            }
            lights.push_back(light);
            glmLights.push_back(g);
        }
    }

    std::vector<Vec3> points;
    std::vector<Vec3> normals;
    std::vector<RefCountPtr<PointLight>> lights;
    std::vector<GlmLight> glmLights;
};

void EngineLoop(const Scene& s, float* out)
{
    for (int32_t i = 0; i < kPoints; ++i) {
        float sum = 0;
        for (const RefCountPtr<PointLight>& light : s.lights)
            sum += light->IntensityAtSurface(s.points[i], s.normals[i], kMask);
        out[i] = sum;
    }
}

// A ramp from 0 to 1 over width. With a far fade from 100 to 200, a point at 150 has rest 50 and
// width 100 and gets 0.5.
float GlmFade(float rest, float width)
{
    if (rest <= 0)
        return 0;
    return rest > width ? 1 : rest / width;
}

void GlmLoop(const Scene& s, const std::vector<glm::vec3>& points, const std::vector<glm::vec3>& normals, float* out)
{
    for (int32_t i = 0; i < kPoints; ++i) {
        float sum = 0;
        for (const GlmLight& light : s.glmLights) {
            const glm::vec3 v = light.position - points[i];
            const float d = glm::length(v);
            // At the light itself there is no direction; the zero vector makes the dot product,
            // and so the light's share, zero.
            const glm::vec3 u = d > 0 ? v / d : glm::vec3(0);
            const float fades =
                GlmFade(light.farEnd - d, light.farEnd - light.farStart) *
                GlmFade(d - light.nearStart, light.nearEnd - light.nearStart);
            float cone = 1;
            if (light.spot) {
                // u runs from the point to the light, so the sign is turned to get the cosine
                // between the axis and the ray leaving the light.
                const float c = -glm::dot(u, light.axis);
                // The falloff is linear in the cosine, not in the angle: with cosOuter 0.5 and
                // cosInner 0.9, a cosine of 0.7 gives 0.5.
                cone = c < light.cosOuter ? 0
                       : c < light.cosInner ? (c - light.cosOuter) / (light.cosInner - light.cosOuter)
                                            : 1;
            }
            const float value = glm::dot(u, normals[i]) * light.level * cone * fades;
            // A surface turned away gives a negative value, which must not take light from the
            // others.
            sum += value > 0 ? value : 0;
        }
        out[i] = sum;
    }
}

std::vector<glm::vec3> ToGlm(const std::vector<Vec3>& in)
{
    std::vector<glm::vec3> out;
    out.reserve(in.size());
    for (const Vec3& v : in)
        out.push_back({v.x, v.y, v.z});
    return out;
}

const Scene& TheScene()
{
    static const Scene* scene = [] {
        auto* made = new Scene;
        std::vector<float> engine(kPoints), glm(kPoints);
        EngineLoop(*made, engine.data());
        GlmLoop(*made, ToGlm(made->points), ToGlm(made->normals), glm.data());
        int32_t lit = 0;
        for (int32_t i = 0; i < kPoints; ++i) {
            lit += engine[i] > 0;
            // The margin grows with the sum: 0.0001 where the sum is 0, 0.0004 where it is 3.
            if (std::fabs(engine[i] - glm[i]) > 1e-4f * (1 + std::fabs(glm[i]))) {
                std::fprintf(stderr, "point %d: the lights give %g, the GLM loop %g\n", i, double(engine[i]),
                             double(glm[i]));
                std::abort();
            }
        }
        // Sums of zero would agree without proving anything, so at least 50000 points have to be
        // lit.
        if (lit < kPoints / 2) {
            std::fprintf(stderr, "only %d of %d points lit\n", lit, kPoints);
            std::abort();
        }
        return made;
    }();
    return *scene;
}

void Lights(benchmark::State& state)
{
    const Scene& s = TheScene();
    std::vector<float> out(kPoints);
    for (auto _ : state) {
        EngineLoop(s, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // An item is one light on one point, 1.6 million an iteration, the same as in LightsGlm so
    // that the rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints * kLights);
}

void LightsGlm(benchmark::State& state)
{
    const Scene& s = TheScene();
    // Converted before the loop, so the GLM side is not charged for it.
    const std::vector<glm::vec3> points = ToGlm(s.points), normals = ToGlm(s.normals);
    std::vector<float> out(kPoints);
    for (auto _ : state) {
        GlmLoop(s, points, normals, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints * kLights);
}

BENCHMARK(Lights)->Unit(benchmark::kMillisecond);
BENCHMARK(LightsGlm)->Unit(benchmark::kMillisecond);

} // namespace
