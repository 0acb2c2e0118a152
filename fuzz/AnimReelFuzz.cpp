// Loads arbitrary bytes as a reel file: the outer chunk and its symbol list, then the "animreel" chunk
// through the reel loader, and evaluates every channel of a reel it builds at a few times, with and
// without a play window. Damaged bodies must be refused with a message, never read outside their bytes
// nor build channels that read outside their samples. A reel that loads must write and load back with
// the same values, and every symbol taken must be released again.
//
// The seed corpus (corpus/AnimReelFuzz) is written by the reel tests' generator: run the target with
// the environment variable VYK_REEL_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykAnim/reel/AnimChanCompressor.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykAnim/system/AnimReelLoader.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace AnimReelFuzz {

namespace {

vyk::AnimReel* Load(const uint8_t* data, size_t size, vyk::AnimationSystem& system)
{
    return static_cast<vyk::AnimReel*>(
        system.GetReelLoader().LoadFileImage(data, uint32_t(size), vyk::Symbol::FromText("fuzz")));
}

bool Same(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

const float kTimes[] = {-1.0f, 0.0f, 0.01f, 0.5f, 1.0f / 3.0f, 2.0f, 1000.0f};

void Evaluate(const vyk::AnimReel& reel)
{
    vyk::AnimReelWindow window;
    window.SetRange(0.1f, 0.4f, reel);
    // A pose of every channel and one past the index, which gives each value as EvaluateAt does.
    std::vector<int32_t> positions(size_t(reel.GetChannelCount()) + 1);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = int32_t(i);
    vyk::AnimReel::PosePlan plan;
    reel.MakePosePlan(positions.data(), int32_t(positions.size()), &plan);
    std::vector<float> pose(positions.size());
    for (float time : kTimes) {
        window.Sample(time, reel);
        for (int32_t i = 0; i < reel.GetChannelCount(); ++i) {
            reel.EvaluateAt(i, time, nullptr);
            reel.EvaluateAt(i, time, &window);
            reel.EvaluateDeltaAt(i, 0.0f, time, &window);
        }
        reel.EvaluatePose(plan, time, &window, pose.data());
        for (size_t i = 0; i < positions.size(); ++i) {
            if (!Same(pose[i], reel.EvaluateAt(positions[i], time, &window)))
                std::abort();
        }
    }
    vyk::ChannelClassMasks masks;
    reel.GetChannelClassMasks(masks);
    reel.GetDuration();
    reel.IsFlagChannelOn(0, 0.2f, nullptr);
}

void CheckRoundTrip(const vyk::AnimReel& reel)
{
    vyk::RefCountPtr<vyk::AnimReelChunk> chunk = vyk::AnimReelChunk::FromReel(reel);
    if (!chunk)
        return;
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
    if (!chunk->WriteFile(file))
        abort();
    vyk::DataBuffer bytes = file.Written();
    vyk::AnimationSystem again;
    vyk::RefCountPtr<vyk::AnimReel> loaded(Load(bytes.Data(), bytes.Size(), again));
    if (!loaded || loaded->GetChannelCount() != reel.GetChannelCount())
        abort();
    for (int32_t i = 0; i < reel.GetChannelCount(); ++i) {
        for (float time : kTimes) {
            if (!Same(loaded->EvaluateAt(i, time, nullptr), reel.EvaluateAt(i, time, nullptr)))
                abort();
        }
    }
}

// Seeds: reel files of the forms the program reads, written by the program's own writers.
void WriteSeeds(const char* folder)
{
    std::vector<float> wave, ramp, flat(12, 2.0f);
    for (int i = 0; i < 12; ++i) {
        wave.push_back(40.0f * std::sin(float(i) * 0.5f));
        ramp.push_back(float(i));
    }
    struct Channel {
        uint16_t bone;
        uint8_t field;
        uint8_t type;
        const std::vector<float>* samples;
    };
    const Channel channels[] = {{0, 0, 8, &flat}, {1, 0, 0, &wave}, {1, 1, 0, &ramp}, {1, 2, 1, &flat}, {0x1002, 1, 2, &wave}};
    int seed = 0;
    for (uint32_t flags : {0u, 1u}) {
        vyk::RefCountPtr<vyk::AnimReelChunk> source(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
        source->nFrames = 12;
        source->flags = flags;
        source->labels[vyk::Symbol::FromText("step")] = 0.25f;
        for (const Channel& channel : channels) {
            vyk::AnimChannelChunk record;
            record.sampleCount = 12;
            record.data = vyk::Array<uint8_t>(48, 0, vyk::AllocKind::AnimReel);
            std::memcpy(record.data.begin(), channel.samples->data(), 48);
            source->channels.Add(std::move(record));
            source->associations.Add({channel.bone, channel.field, channel.type, 0});
        }
        vyk::MemChunkOutput unpacked(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
        source->WriteFile(unpacked);
        vyk::RefCountPtr<vyk::AnimReel> reel(new vyk::AnimReel(*source, vyk::Symbol::FromText("seed"), nullptr));
        vyk::MemChunkOutput packed(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
        vyk::AnimReelChunk::FromReel(*reel)->WriteFile(packed);
        for (const vyk::MemChunkOutput* file : {&unpacked, &packed}) {
            const std::string name = "seed" + std::to_string(seed++) + ".ani";
            vyk::DataBuffer bytes = file->Written();
            fuzz::WriteSeed(folder, name.c_str(), bytes.Data(), bytes.Size());
        }
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_REEL_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{

    {
        vyk::AnimationSystem system;
        vyk::RefCountPtr<vyk::AnimReel> reel(Load(data, size, system));
        if (reel) {
            Evaluate(*reel);
            CheckRoundTrip(*reel);
        }
    }

    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace AnimReelFuzz
