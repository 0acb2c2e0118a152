// Evaluating a 64-bone pose (rotation, translation and scale, three channels each) from a reel
// compressed by the channel compressor, side by side with the same pose sampled from plain float arrays
// with linear interpolation. The play window samples the time once per pose. The reel is read two ways:
// looking every channel up through one cursor in key order, and through a pose plan of the positions
// looked up and sorted by kind once when the reel starts playing (as a runtime keeps them per clip). The
// counters give the bytes each form holds and their ratio.
//
// The animation is 4 seconds (120 frames) of a walking skeleton: every joint turns on all three axes
// with its own rhythm, the root also moves, the other joints keep their offsets, scales stay 1 and a
// few joints (fingers, say) do not move at all.

#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kBones = 64;
constexpr int kFrames = 120;
constexpr int kChannelsPerBone = 9;

struct Animation {
    // [bone][field * 3 + type][frame], rotations in radians.
    std::vector<float> samples;
    vyk::RefCountPtr<vyk::AnimReel> reel;

    float* Track(int bone, int channel) { return &samples[size_t((bone * kChannelsPerBone + channel) * kFrames)]; }
};

float Value(int bone, int field, int type, int frame)
{
    const float t = float(frame) / 30.0f;
    const float phase = float(bone) * 0.37f + float(type) * 1.3f;
    switch (field) {
    case 0: {
        if (bone % 8 == 7)
            return 0.0f;
        const float amplitude = (type == 0 ? 35.0f : 12.0f) * (1.0f + float(bone % 5) * 0.2f);
        return amplitude * std::sin(6.2831853f * t + phase) + 0.3f * amplitude * std::sin(2.0f * 6.2831853f * t);
    }
    case 1:
        if (bone == 0)
            return type == 0 ? t * 1.4f : type == 2 ? 0.9f + 0.04f * std::sin(2.0f * 6.2831853f * t) : 0.0f;
        return type == 1 ? 0.12f * float(bone % 6) : 0.0f;
    default:
        return 1.0f;
    }
}

Animation& Walk()
{
    static Animation animation = [] {
        vyk::SymbolManager::Create();
        Animation made;
        made.samples.resize(size_t(kBones * kChannelsPerBone * kFrames));
        vyk::RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
        chunk->nFrames = kFrames;
        for (int bone = 0; bone < kBones; ++bone) {
            for (int channel = 0; channel < kChannelsPerBone; ++channel) {
                const int field = channel / 3, type = channel % 3;
                vyk::AnimChannelChunk record;
                record.sampleCount = kFrames;
                record.data = vyk::Array<uint8_t>(kFrames * 4, 0, vyk::AllocKind::AnimReel);
                float* source = reinterpret_cast<float*>(record.data.begin());
                for (int frame = 0; frame < kFrames; ++frame) {
                    source[frame] = Value(bone, field, type, frame);
                    made.Track(bone, channel)[frame] = source[frame] * (field == 0 ? 0.017453292f : 1.0f);
                }
                chunk->channels.Add(std::move(record));
                chunk->associations.Add({uint16_t(bone), uint8_t(field), uint8_t(type), 0});
            }
        }
        made.reel = new vyk::AnimReel(*chunk, vyk::Symbol::FromText("walk"), nullptr);
        return made;
    }();
    return animation;
}

size_t ReelBytes(const vyk::AnimReel& reel)
{
    size_t bytes = size_t(reel.GetChannelCount()) * sizeof(vyk::ChannelIndexEntry);
    for (int32_t i = 0; i < reel.GetChannelCount(); ++i) {
        const vyk::ChannelIndexEntry& entry = reel.GetIndex()[i];
        if (!entry.IsConstant())
            bytes += size_t(entry.Channel()->GetDataSize()) + vyk::AnimChan::ObjectSize(entry.Channel()->GetKind());
    }
    return bytes;
}

// Times of successive frames at 60 Hz, wrapping at the end of the animation.
float NextTime(float& time)
{
    time += 1.0f / 60.0f;
    if (time > float(kFrames - 1) / 30.0f)
        time = 0.0f;
    return time;
}

void PlainArrays(benchmark::State& state)
{
    Animation& walk = Walk();
    float pose[kBones * kChannelsPerBone];
    float time = 0.0f;
    for (auto _ : state) {
        const float p = NextTime(time) * 30.0f;
        const int frame = std::min(int(p), kFrames - 2);
        const float fraction = p - float(frame);
        for (int bone = 0; bone < kBones; ++bone) {
            for (int channel = 0; channel < kChannelsPerBone; ++channel) {
                const float* track = walk.Track(bone, channel);
                pose[bone * kChannelsPerBone + channel] = track[frame] + fraction * (track[frame + 1] - track[frame]);
            }
        }
        benchmark::DoNotOptimize(pose);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(walk.samples.size() * sizeof(float));
}

// Samples the window at the time of each frame, then lets evaluate fill the pose.
template <typename Evaluate>
void PlayPoses(benchmark::State& state, const vyk::AnimReel& reel, Evaluate evaluate)
{
    float pose[kBones * kChannelsPerBone];
    float time = 0.0f;
    vyk::AnimReelWindow window;
    window.SetRange(0.0f, -1.0f, reel);
    for (auto _ : state) {
        const float now = NextTime(time);
        window.Sample(now, reel);
        evaluate(now, window, pose);
        benchmark::DoNotOptimize(pose);
        benchmark::ClobberMemory();
    }
}

void CompressedReel(benchmark::State& state)
{
    Animation& walk = Walk();
    const vyk::AnimReel& reel = *walk.reel;
    PlayPoses(state, reel, [&](float now, const vyk::AnimReelWindow& window, float* pose) {
        int32_t cursor = -1;
        for (int bone = 0; bone < kBones; ++bone) {
            for (int channel = 0; channel < kChannelsPerBone; ++channel) {
                int32_t position = reel.FindChannel(uint16_t(bone), uint8_t(channel / 3), uint8_t(channel % 3), &cursor);
                pose[bone * kChannelsPerBone + channel] = reel.EvaluateAt(position, now, &window);
            }
        }
    });
    const size_t plain = walk.samples.size() * sizeof(float);
    const size_t compressed = ReelBytes(reel);
    state.counters["bytes"] = double(compressed);
    state.counters["memory_saved_ratio"] = double(plain) / double(compressed);
    int kinds[5] = {};
    for (int32_t i = 0; i < reel.GetChannelCount(); ++i) {
        const vyk::ChannelIndexEntry& entry = reel.GetIndex()[i];
        ++kinds[(entry.IsConstant() ? int(vyk::AnimChan::kConstant) : entry.Channel()->GetKind()) / 4];
    }
    state.counters["constant"] = kinds[1];
    state.counters["segments"] = kinds[2];
    state.counters["8bit"] = kinds[3];
    state.counters["plain"] = kinds[0];
}

void CompressedReelPositions(benchmark::State& state)
{
    Animation& walk = Walk();
    const vyk::AnimReel& reel = *walk.reel;
    int32_t positions[kBones * kChannelsPerBone];
    int32_t cursor = -1;
    for (int bone = 0; bone < kBones; ++bone) {
        for (int channel = 0; channel < kChannelsPerBone; ++channel)
            positions[bone * kChannelsPerBone + channel] =
                reel.FindChannel(uint16_t(bone), uint8_t(channel / 3), uint8_t(channel % 3), &cursor);
    }
    vyk::AnimReel::PosePlan plan;
    reel.MakePosePlan(positions, kBones * kChannelsPerBone, &plan);
    PlayPoses(state, reel, [&](float now, const vyk::AnimReelWindow& window, float* pose) {
        reel.EvaluatePose(plan, now, &window, pose);
    });
    state.counters["bytes"] = double(ReelBytes(reel));
}

BENCHMARK(PlainArrays);
BENCHMARK(CompressedReel);
BENCHMARK(CompressedReelPositions);

} // namespace
