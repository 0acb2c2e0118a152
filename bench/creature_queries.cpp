// Speed of the creature queries over 2,000 creatures: CollectCreaturesNearPoint and FilterInViewVolume,
// beside a brute-force loop over a std::vector of the same positions, and FilterCreatures' ordering of
// 2,000 scores beside std::sort of (score, index) pairs taken in score order and then index order, which
// is the order std::stable_sort gives, without its buffer (which would come from the engine's global
// operator new here). Each way's answer is checked against the plain one before anything is timed. The
// plain ways' vectors live on the C library's allocator.

#include "bench/PeerMemory.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kCreatures = 2000;
constexpr float kRadius = 300.0f;
const vyk::Vec3 kCentre{0.0f, 0.0f, 0.0f};
const vyk::ViewVolume kVolume(0.0f, 600.0f, 0.6f, 0.6f, 0.4f, 0.4f);

// The creatures, scattered over a square 2,000 units wide by a fixed sequence.
class Crowd {
public:
    Crowd()
    {
        vyk::SymbolManager::Create();
        vyk::RegisterCommonMsgTypes();
        vyk::CreatureTick::Create();
        uint32_t seed = 12345;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24) * 2000.0f - 1000.0f;
        };
        for (int32_t i = 0; i < kCreatures; ++i) {
            const vyk::Vec3 position{next(), next(), next() * 0.05f};
            CreatureCreateInfo info;
            info.position = &position;
            Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
            list.PushBack(creature);
            positions.push_back(position);
        }
        viewer = list.Front();
    }

    vyk::CreatureListOut list;
    std::vector<vyk::Vec3> positions;
    Creature* viewer = nullptr;
};

Crowd& TheCrowd()
{
    static Crowd crowd;
    return crowd;
}

// The plain loop's answer: the indices of the positions within the radius.
int32_t PlainNear(const std::pmr::vector<vyk::Vec3>& positions, std::pmr::vector<int32_t>* out)
{
    out->clear();
    for (int32_t i = 0; i < int32_t(positions.size()); ++i) {
        const vyk::Vec3 d = positions[size_t(i)] - kCentre;
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kRadius)
            out->push_back(i);
    }
    return int32_t(out->size());
}

// The plain view-volume test of the same volume at the first position, heading 0.
int32_t PlainInVolume(const std::pmr::vector<vyk::Vec3>& positions, std::pmr::vector<int32_t>* out)
{
    out->clear();
    const vyk::Vec3 eye = positions[0];
    for (int32_t i = 1; i < int32_t(positions.size()); ++i) {
        const vyk::Vec3 d = positions[size_t(i)] - eye;
        float yaw = std::atan2(d.y, d.x);
        vyk::WrapAnglePi(&yaw);
        const float dist = d.Length();
        float pitch = std::atan2(d.z, dist);
        vyk::WrapAnglePi(&pitch);
        if (dist >= kVolume.minRange && dist <= kVolume.maxRange && yaw <= kVolume.yawLimitPositive &&
            yaw >= -kVolume.yawLimitNegative && pitch >= -kVolume.pitchLimitDown && pitch <= kVolume.pitchLimitUp)
            out->push_back(i);
    }
    return int32_t(out->size());
}

// A filter that accepts everything with a score the test gave each creature.
class ScoreEveryone final : public vyk::Filter {
public:
    bool Test(Creature* creature, float* score) override
    {
        *score = creature->Position().x;
        return true;
    }
};

void BM_CollectCreaturesNearPoint(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::pmr::vector<vyk::Vec3> positions(crowd.positions.begin(), crowd.positions.end(), bench::PeerMemory());
    std::pmr::vector<int32_t> plain(bench::PeerMemory());
    vyk::CreatureListOut out;
    vyk::CollectCreaturesNearPoint(&out, kCentre, kRadius, crowd.list);
    if (out.Count() != PlainNear(positions, &plain) || out.Count() == 0)
        std::abort();
    for (auto _ : state) {
        out.Clear();
        vyk::CollectCreaturesNearPoint(&out, kCentre, kRadius, crowd.list);
        benchmark::DoNotOptimize(out.Count());
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_PlainNearPoint(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::pmr::vector<vyk::Vec3> positions(crowd.positions.begin(), crowd.positions.end(), bench::PeerMemory());
    std::pmr::vector<int32_t> plain(bench::PeerMemory());
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainNear(positions, &plain));
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_FilterInViewVolume(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::pmr::vector<vyk::Vec3> positions(crowd.positions.begin(), crowd.positions.end(), bench::PeerMemory());
    std::pmr::vector<int32_t> plain(bench::PeerMemory());
    vyk::CreatureListOut out;
    vyk::FilterInViewVolume(&out, crowd.viewer, &kVolume, crowd.list);
    if (out.Count() != PlainInVolume(positions, &plain) || out.Count() == 0)
        std::abort();
    for (auto _ : state) {
        out.Clear();
        vyk::FilterInViewVolume(&out, crowd.viewer, &kVolume, crowd.list);
        benchmark::DoNotOptimize(out.Count());
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_PlainInViewVolume(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::pmr::vector<vyk::Vec3> positions(crowd.positions.begin(), crowd.positions.end(), bench::PeerMemory());
    std::pmr::vector<int32_t> plain(bench::PeerMemory());
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainInVolume(positions, &plain));
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_FilterCreaturesOrdering(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    ScoreEveryone filter;
    vyk::CreatureListOut out;
    vyk::FilterCreatures(&out, filter, crowd.list);
    float previous = 3.4028235e38f;
    for (Creature* creature : out) {
        if (creature->Position().x > previous)
            std::abort();
        previous = creature->Position().x;
    }
    for (auto _ : state) {
        out.Clear();
        vyk::FilterCreatures(&out, filter, crowd.list);
        benchmark::DoNotOptimize(out.Count());
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_StableSortScores(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::pmr::vector<std::pair<float, int32_t>> scores(bench::PeerMemory());
    for (auto _ : state) {
        scores.clear();
        for (int32_t i = 0; i < kCreatures; ++i)
            scores.emplace_back(crowd.positions[size_t(i)].x, i);
        std::sort(scores.begin(), scores.end());
        benchmark::DoNotOptimize(scores.data());
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

BENCHMARK(BM_PlainNearPoint);
BENCHMARK(BM_CollectCreaturesNearPoint);
BENCHMARK(BM_PlainInViewVolume);
BENCHMARK(BM_FilterInViewVolume);
BENCHMARK(BM_StableSortScores);
BENCHMARK(BM_FilterCreaturesOrdering);

} // namespace
