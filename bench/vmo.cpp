// Blending vertex/material overrides of 100k vertices (positions and colours), through the render data's
// ApplyVMO and, beside it, a straightforward GLM loop that computes the same blend from the same data into
// freshly made arrays (over malloc, bench/PeerMemory.h, as ApplyVMO's go to the engine's heap). Both read each vertex's weight from a 16-sample curve at its index. The setup checks
// that the two give the same results. Argument: 1 positions, 2 colours, 3 both.

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurve.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"

#include "bench/PeerMemory.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <vector>

namespace {

using Slot = vyk::RenderModelElementIndex;

// With the 320-wide grid built in Scene, this count fills rows 0 to 311 and leaves row 312 half
// full, at 160 vertices.
constexpr int32_t kVertices = 100000;

// Reserves first so that the Adds need not regrow the array, then stores fill(i) as record i. The
// caller gets a bare pointer, which Scene hands to a slot of its source.
template <typename E, typename Fill>
E* Element(int32_t count, Fill fill)
{
    auto* element = new E;
    element->records.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        element->records.Add(fill(i));
    return element;
}

// A terrain-like grid whose indices come from the distance to its centre, and cosine curves.
struct Scene {
    Scene()
    {
        // Vertex 1000, for example, lies at x = 1000 % 320 = 40 and z = 1000 / 320 = 3.
        auto position = [](int32_t i) { return vyk::Vec3{float(i % 320), 0.0f, float(i / 320)}; };
        vyk::DistFromCenterVMOIndexBuilder rings({160.0f, 0.0f, 160.0f}, 37.0f);
        // Build's result is stretched over the 16 curve samples, so 0.5 becomes index 8. It has to
        // stay at or above 0 and below 1, because Weight uses the index without a range check.
        auto index = [&](int32_t i) { return rings.Build(position(i)) * 16.0f; };
        vyk::VMOCurve curve;
        curve.ChooseFunction(2);
        curve.phase = 0.3f;

        source = new vyk::RenderModelData;
        source->SetElementMarked(Slot::vmoposbase, Element<vyk::RME_Vectors>(kVertices, position));
        source->SetElementMarked(Slot::vmopdir, Element<vyk::RME_Vectors>(kVertices, [](int32_t i) {
            return vyk::Vec3{float(i % 7), 3.0f + float(i % 5), -float(i % 3)};
        }));
        source->SetElementMarked(Slot::vmoposindex, Element<vyk::RME_floats>(kVertices, index));
        source->SetElementMarked(Slot::vmocolbase, Element<vyk::RME_modelcolors>(kVertices, [](int32_t i) {
            return vyk::ModelColor{uint8_t(i), uint8_t(i >> 3), uint8_t(200), uint8_t(255)};
        }));
        source->SetElementMarked(Slot::vmocdir, Element<vyk::RME_modelcolors>(kVertices, [](int32_t i) {
            return vyk::ModelColor{uint8_t(255 - (i & 0xFF)), uint8_t(40), uint8_t(i >> 5), uint8_t(128)};
        }));
        source->SetElementMarked(Slot::vmocolindex, Element<vyk::RME_floats>(kVertices, index));
        for (int32_t slot : {Slot::vmoposcurve, Slot::vmocolcurve}) {
            // Advance writes through a bare pointer, so the records must already exist; the zeros
            // only give the array its length.
            auto* samples = Element<vyk::RME_floats>(vyk::VMOCurve::kSampleCount, [](int32_t) { return 0.0f; });
            curve.Advance(0.0f, samples->records.begin());
            source->SetElementMarked(slot, samples);
        }

        // Copies raw bytes, so each record must have the size and layout of the GLM type that
        // receives it: three floats for a vector, four bytes for a colour.
        auto copy = [](const auto* element, auto& out) {
            out.resize(element->Count());
            std::memcpy(out.data(), element->records.begin(), sizeof(out[0]) * out.size());
        };
        copy(source->GetElementAs<vyk::RME_Vectors>(Slot::vmoposbase), positionBase);
        copy(source->GetElementAs<vyk::RME_Vectors>(Slot::vmopdir), positionDirection);
        copy(source->GetElementAs<vyk::RME_floats>(Slot::vmoposindex), positionIndex);
        copy(source->GetElementAs<vyk::RME_floats>(Slot::vmoposcurve), positionCurve);
        copy(source->GetElementAs<vyk::RME_modelcolors>(Slot::vmocolbase), colorBase);
        copy(source->GetElementAs<vyk::RME_modelcolors>(Slot::vmocdir), colorDirection);
        copy(source->GetElementAs<vyk::RME_floats>(Slot::vmocolindex), colorIndex);
        copy(source->GetElementAs<vyk::RME_floats>(Slot::vmocolcurve), colorCurve);
    }

    vyk::RefCountPtr<vyk::RenderModelData> source;
    std::vector<glm::vec3> positionBase, positionDirection;
    std::vector<glm::u8vec4> colorBase, colorDirection;
    std::vector<float> positionIndex, colorIndex, positionCurve, colorCurve;
};

Scene& TheScene()
{
    // Built on the first call. Both benchmarks call this ahead of their timed loops, so the setup
    // stays out of the measurements.
    static Scene scene;
    return scene;
}

// Interpolates linearly between two neighbouring samples, and the last one wraps round to the
// first. Index 15.25 gives k = 15 and next = 0, hence 0.75 * curve[15] + 0.25 * curve[0].
float Weight(const std::vector<float>& curve, float index)
{
    int k = int(index);
    int next = k + 1 < 16 ? k + 1 : 0;
    return glm::mix(curve[k], curve[next], index - float(k));
}

// An array stays empty when its half of the blend was not asked for.
struct GlmResult {
    std::pmr::vector<glm::vec3> positions{bench::PeerMemory()};
    std::pmr::vector<glm::u8vec4> colors{bench::PeerMemory()};
};

GlmResult GlmBlend(const Scene& s, bool positions, bool colors)
{
    GlmResult result;
    if (positions) {
        result.positions.resize(kVertices);
        for (int32_t i = 0; i < kVertices; ++i) {
            float w = Weight(s.positionCurve, s.positionIndex[i]);
            result.positions[i] = glm::mix(s.positionBase[i], s.positionDirection[i], w);
        }
    }
    if (colors) {
        result.colors.resize(kVertices);
        for (int32_t i = 0; i < kVertices; ++i) {
            float w = Weight(s.colorCurve, s.colorIndex[i]);
            // Bytes are scaled to the range 0 to 1 before the mix and back afterwards. Blending
            // the bytes directly could round differently and fail the exact comparison in
            // SameResults.
            glm::vec4 base = glm::vec4(s.colorBase[i]) * 0.003921569f;
            glm::vec4 direction = glm::vec4(s.colorDirection[i]) * 0.003921569f;
            // The conversion truncates: base 200 and direction 3 at weight 0.25 mix to 150.75 and
            // store 150. The mixed value has to fit a byte, as converting an out-of-range float is
            // undefined.
            result.colors[i] = glm::u8vec4(glm::mix(base, direction, w) * 255.0f);
        }
    }
    return result;
}

// Both sides must agree before their times mean anything.
bool SameResults(const Scene& s)
{
    vyk::RefCountPtr<vyk::RenderModelData> target = new vyk::RenderModelData;
    vyk::RenderModelData::ApplyVMO(*s.source, *target, true, true, false);
    GlmResult glmResult = GlmBlend(s, true, true);
    const auto* positions = target->GetElementAs<vyk::RME_Vectors>(Slot::position);
    const auto* colors = target->GetElementAs<vyk::RME_modelcolors>(Slot::diffuse);
    // The comparison is bytewise with no tolerance, so a difference in the last bit of one float
    // counts as disagreement. The pointers are tested first because a slot may hold no element.
    return positions && colors &&
           std::memcmp(positions->records.begin(), glmResult.positions.data(), sizeof(glm::vec3) * kVertices) == 0 &&
           std::memcmp(colors->records.begin(), glmResult.colors.data(), sizeof(glm::u8vec4) * kVertices) == 0;
}

void ApplyVMO(benchmark::State& state)
{
    Scene& s = TheScene();
    // Checks both halves whatever the argument, before timing starts; on disagreement the
    // benchmark reports an error instead of a time.
    if (!SameResults(s)) {
        state.SkipWithError("ApplyVMO and the GLM loop disagree");
        return;
    }
    // The argument is a bit mask: bit 0 selects positions and bit 1 colours, so 3 selects both.
    bool positions = state.range(0) & 1, colors = state.range(0) & 2;
    for (auto _ : state) {
        // A new target for each iteration keeps allocation and release inside the timed work,
        // matching GlmLoop, whose result is also made and destroyed each time round.
        vyk::RefCountPtr<vyk::RenderModelData> target = new vyk::RenderModelData;
        vyk::RenderModelData::ApplyVMO(*s.source, *target, positions, colors, false);
        benchmark::DoNotOptimize(target.Get());
    }
    // A vertex counts once even when both its position and colour are blended, so the rate for
    // argument 3 covers twice the blends per item.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

// Runs no comparison of its own; the agreement check happens only in ApplyVMO.
void GlmLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    bool positions = state.range(0) & 1, colors = state.range(0) & 2;
    for (auto _ : state) {
        GlmResult result = GlmBlend(s, positions, colors);
        benchmark::DoNotOptimize(result.positions.data());
        // With colours off this is the pointer of an empty vector, which is harmless because only
        // the pointer value is used.
        benchmark::DoNotOptimize(result.colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

// Both benchmarks take the same arguments in the same order, so their result rows pair up.
BENCHMARK(ApplyVMO)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(GlmLoop)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
