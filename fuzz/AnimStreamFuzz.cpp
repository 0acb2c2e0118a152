// Plays arbitrary bytes as a ".san" animation stream. The first byte sets how many bytes the reader
// delivers a poll, the second the frame times; the rest is the file. The reader holds back the second
// half of the file, once the stream has opened, for the first hundred frames, so that the stream starves and catches up, while a
// second stream over the same bytes plays beside it in its own ring. Opening must end (a file shorter than
// it claims never makes it wait), every channel is evaluated after every frame, the play time never runs
// ahead of the requested time, and closing sends the attached instance back to state 0.

#include "fuzz/FuzzSupport.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykAnim/tests/StreamTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace AnimStreamFuzz {

namespace {

constexpr int32_t kFrames = 200;
constexpr int32_t kStarvedFrames = 100;
// Channels evaluated beyond this many are sampled by a stride: a file may claim thousands.
constexpr uint32_t kMaxEvaluated = 64;

void EvaluateAll(vyk::AnimStream& stream, const vyk::AnimReelWindow& window)
{
    const uint32_t count = stream.GetChannelCount();
    const uint32_t stride = count > kMaxEvaluated ? count / kMaxEvaluated : 1;
    for (uint32_t c = 0; c < count; c += stride)
        stream.EvaluateChannel(0.0f, int32_t(c), 0, &window);
    stream.EvaluateChannel(0.0f, int32_t(count), 0, nullptr);
    stream.EvaluateChannel(0.0f, -1, 0, nullptr);
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t perPoll = data[0] * 37;
    const uint8_t timing = data[1];
    const std::vector<uint8_t> file(data + 2, data + size);
    vyk::AnimStreamRings rings;
    FakeAnimationInst instance;
    {
        auto* starving = new streamtest::SlowStreamIn(file, perPoll);
        vyk::AnimStream first(starving, "fuzz", rings);
        // Held back only after opening, which waits for the header and channel table.
        if (first.IsOpen())
            starving->Limit(int32_t(file.size() / 2));
        vyk::AnimStream second(new streamtest::SlowStreamIn(file, 0), "fuzz2", rings);
        first.SetInstanceTime(&instance, 0.0f);
        second.AddInstance(&instance);
        second.SetInstanceTime(&instance, 0.0f);

        vyk::AnimReelWindow window;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            if (frame == kStarvedFrames && first.IsOpen())
                starving->Limit(INT32_MAX);
            // Mostly ordinary frames, now and then a long stall.
            const float dt = (frame + timing) % 17 == 0 ? float(timing) * 0.05f : float(timing % 8 + 1) / 120.0f;
            window.stepFlag = frame & 1;
            for (vyk::AnimStream* stream : {&first, &second}) {
                if (stream->Update(dt) != stream->IsOpen())
                    abort();
                if (stream->GetPlayTime() > stream->GetRequestedTime() + 1e-3f)
                    abort();
                if (stream->GetDecodedFrame() > 1 && uint32_t(stream->GetDecodedFrame()) > stream->GetFrameCount())
                    abort();
                EvaluateAll(*stream, window);
            }
        }
    }
    // Each stream sent it back to state 0 of machine 0 as it closed, and gave its ring back.
    if (instance.requests.size() != 2 || rings.SharedInUse())
        abort();
    for (const FakeAnimationInst::Request& request : instance.requests) {
        if (request.machine != 0 || request.state != 0 || request.owner != nullptr)
            abort();
    }
    return 0;
}

} // namespace AnimStreamFuzz
