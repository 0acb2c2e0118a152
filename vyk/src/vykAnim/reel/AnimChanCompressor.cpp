/*
 * Measures how small a float channel can be stored and writes the chosen record. Both entry points
 * clean the samples and derive their range and tolerance, then go through one table that pairs a
 * size estimator with an encoder for each kind. Callers measure first, provide that many bytes,
 * then encode with the same samples, count, rotation flag and kind. The tolerances are shared
 * static settings and steer the segment fit, so they must not change between the two calls.
 */
#include "vykAnim/reel/AnimChanCompressor.h"

#include "vykAnim/reel/AnimChan.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/StackAllocator.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vyk {

namespace {

struct Settings {
    float rotationTolerance = 0.5f;
    float otherTolerance = 2.0f;
    int32_t forcedKind = AnimChanCompressor::kChoose;
};

Settings g_settings;

// Constructed at the first call, so it does not depend on the order of static initialisation.
Array<Settings>& SettingsStack()
{
    static Array<Settings> stack(AllocKind::VykAnim);
    return stack;
}

// Samples below this become 0, and a spread of rises no larger than this counts as flat.
constexpr float kTinyValue = 0.00001f;
// Half an 8-bit quantisation step, as a share of the range: 1 / 510.
constexpr float kHalfStep8 = 0.0019607844f;
constexpr float kOneStep8 = 0.003921569f;
// 1 / 2047, the step between neighbouring 11-bit rises, as a share of their range.
constexpr float kOneStep11 = 0.0004885198f;

// What the estimators and encoders share about one channel, after cleaning.
struct Work {
    float* samples;
    int32_t count;
    float minimum;
    float maximum;
    float range;
    // Absolute: a share of the range.
    float tolerance;
};

// The flag is set but never cleared, so one flag can gather the result of a whole loop. Infinities
// pass through unchanged.
float Cleaned(float value, bool& damaged)
{
    if (std::isnan(value)) {
        damaged = true;
        return 0.0f;
    }
    return std::fabs(value) < kTinyValue ? 0.0f : value;
}

Work Prepare(float* samples, int32_t count, bool rotation)
{
    // The limits start at the opposite ends of the float range, so the first finite sample
    // replaces both.
    Work work{samples, count, 3.4028235e38f, -3.4028235e38f, 0.0f, 0.0f};
    bool damaged = false;
    for (int32_t i = 0; i < count; ++i) {
        // Cleaning comes before the comparisons: a NaN would fail both and slip past the limits.
        float value = Cleaned(samples[i], damaged);
        samples[i] = value;
        if (value < work.minimum)
            work.minimum = value;
        if (value > work.maximum)
            work.maximum = value;
    }
    if (damaged)
        DebugTrace("Some animation with %d frames has crap data\n", count);
    work.range = work.maximum - work.minimum;
    float percent = rotation ? g_settings.rotationTolerance : g_settings.otherTolerance;
    // Samples from 10 to 50 have a range of 40, which gives 0.2 at 0.5 percent and 0.8 at 2
    // percent.
    work.tolerance = work.range * percent * 0.01f;
    return work;
}

// Scratch space of the segment fit on the stack allocator, released when it goes.
class FitScratch {
public:
    explicit FitScratch(int32_t count)
    {
        StackAllocator* stack = Allocator::Stack();
        if (!stack->PushMark())
            FatalError("AnimChanCompressor: no stack memory for a channel of %d samples\n", count);
        // A fit makes at most count entries, the start value and one segment per following sample,
        // so count + 10 is enough for both arrays.
        rises = static_cast<float*>(stack->Alloc(sizeof(float) * size_t(count + 10), MakeAllocTag(AllocKind::VykAnim)));
        lengths = static_cast<uint8_t*>(stack->Alloc(size_t(count + 10), MakeAllocTag(AllocKind::VykAnim)));
        if (!rises || !lengths)
            FatalError("AnimChanCompressor: no stack memory for a channel of %d samples\n", count);
    }
    // Popping the mark frees both arrays at once, so anything pushed later on this stack must be
    // released before.
    ~FitScratch() { Allocator::Stack()->PopMark(); }
    // A copy would pop the mark a second time.
    FitScratch(const FitScratch&) = delete;
    FitScratch& operator=(const FitScratch&) = delete;

    float* rises;
    uint8_t* lengths;
};

// The largest squared distance between the line from (j, d) rising by rise over k - j frames and the
// samples j..k.
float LineError(const float* s, int32_t j, int32_t k, float d, float rise)
{
    // k must be greater than j, as their distance is the divisor. Errors stay squared, to be
    // compared with a squared limit.
    float worst = 0.0f;
    for (int32_t m = j; m <= k; ++m) {
        float difference = d + rise * float(m - j) / float(k - j) - s[m];
        worst = std::fmax(worst, difference * difference);
    }
    return worst;
}

// Fits linear segments through the samples with knots on samples; entry 0 is the start value with
// length 0. Answers the number of entries.
int32_t FitSegments(const Work& work, FitScratch& fit)
{
    // Greedy: each segment grows until the first sample that breaks the tolerance. The samples 0,
    // 1, 2, 3, 10 with tolerance 0.2 give a segment of length 3 and rise 3, then one of length 1
    // and rise 7, so 3 entries with the start value.
    const float* s = work.samples;
    const int32_t n = work.count;
    const float limit = work.tolerance * work.tolerance;
    fit.rises[0] = s[0];
    fit.lengths[0] = 0;
    int32_t entries = 1;
    int32_t j = 0;
    float d = s[0];
    while (j < n - 1) {
        // A line between neighbours always fits, so every pass moves on by at least one frame and
        // no length is 0.
        int32_t k = j + 1;
        float rise = s[k] - d;
        // The bound lets a segment reach j + 31 at most, the longest length that 5 bits hold.
        for (int32_t next = j + 2; next < j + 1 + AnimChanLSC::kMaxSegmentLength && next < n; ++next) {
            float candidate = s[next] - d;
            if (LineError(s, j, next, d, candidate) > limit)
                break;
            k = next;
            rise = candidate;
        }
        fit.lengths[entries] = uint8_t(k - j);
        fit.rises[entries] = rise;
        ++entries;
        // The next rise is measured from this running sum rather than from the sample, so rounding
        // errors do not pile up along the channel.
        d += rise;
        j = k;
    }
    return entries;
}

// truncate(value) for a step number in [0, top]; values outside (infinite ranges, NaN) stop at the ends
// instead of making the conversion undefined.
uint32_t StepOf(float value, uint32_t top)
{
    // Written as a negation so that NaN ends here too.
    if (!(value >= 0.0f))
        return 0;
    // Callers add 0.5 first, which turns the truncation into rounding to the nearest step.
    return value >= float(top) ? top : uint32_t(value);
}

int32_t LinearSegmentSize(int32_t entries)
{
    // Entry 0 is the start value, which has its own field and takes no word.
    return AnimChanLSC::RecordSize(entries - 1);
}

// The estimators.

int32_t EstimateUncompressed(const Work& work)
{
    return work.count * 4;
}

int32_t EstimateConstant(const Work& work)
{
    // Some sample always lies at least half the range from the first, so with finite samples and a
    // tolerance below 100 percent only a channel of range 0 passes. A single sample passes as
    // well.
    const float half = work.tolerance * 0.5f;
    for (int32_t i = 1; i < work.count; ++i) {
        if (std::fabs(work.samples[i] - work.samples[0]) > half)
            return AnimChanCompressor::kImpossible;
    }
    return 0;
}

int32_t EstimateLinearSegments(const Work& work)
{
    // Even a single segment takes 16 bytes, as much as 4 plain samples, so nothing could be saved.
    if (work.count <= 4)
        return AnimChanCompressor::kImpossible;
    FitScratch fit(work.count);
    return LinearSegmentSize(FitSegments(work, fit));
}

int32_t EstimateQuantized8(const Work& work)
{
    // Rounding to the nearest step is off by at most half a step. Both sides are shares of the
    // range, so the percentage decides: from about 0.196 percent up this kind is possible.
    if (work.range * kHalfStep8 > work.tolerance)
        return AnimChanCompressor::kImpossible;
    return AnimChanLC::RecordSize(work.count);
}

// The encoders: each writes its record and answers the bytes written.

int32_t EncodeUncompressed(const Work& work, uint8_t* destination)
{
    std::memcpy(destination, work.samples, size_t(work.count) * 4);
    return work.count * 4;
}

int32_t EncodeConstant(const Work&, uint8_t*)
{
    // No record is written; the value itself has to be kept by the caller.
    return 0;
}

void StoreFloat(uint8_t* at, float value)
{
    StoreLE32(at, std::bit_cast<uint32_t>(value));
}

int32_t EncodeLinearSegments(const Work& work, uint8_t* destination)
{
    FitScratch fit(work.count);
    // The same fit as in the estimate, so the record has the size that was measured.
    const int32_t entries = FitSegments(work, fit);
    float riseMin = 3.4028235e38f;
    float riseMax = -3.4028235e38f;
    bool damaged = false;
    for (int32_t i = 1; i < entries; ++i) {
        fit.rises[i] = Cleaned(fit.rises[i], damaged);
        riseMin = std::fmin(riseMin, fit.rises[i]);
        riseMax = std::fmax(riseMax, fit.rises[i]);
    }
    const float riseRange = riseMax - riseMin;
    const int32_t size = LinearSegmentSize(entries);
    // Clears the padding at the end as well, so equal channels give equal bytes.
    std::memset(destination, 0, size_t(size));
    StoreFloat(destination + 0, riseMin);
    StoreFloat(destination + 4, riseRange * kOneStep11);
    StoreFloat(destination + 8, work.samples[0]);
    StoreLE16(destination + 12, uint16_t(entries - 1));
    for (int32_t i = 1; i < entries; ++i) {
        uint32_t q = 0;
        // Rises 3 and 7 become steps 0 and 2047. With lengths 3 and 1 the words are 3 * 2048 + 0 =
        // 6144 and 2048 + 2047 = 4095. When the rises are all but equal, the step stays 0, which
        // decodes to the smallest rise and avoids dividing by zero.
        if (std::fabs(riseRange) > kTinyValue)
            q = StepOf((fit.rises[i] - riseMin) * 2047.0f / riseRange + 0.5f, AnimChanLSC::kRiseMask);
        uint16_t word = uint16_t(fit.lengths[i] << AnimChanLSC::kLengthShift | (q & AnimChanLSC::kRiseMask));
        StoreLE16(destination + AnimChanLSC::kWordsOffset + 2 * (i - 1), word);
    }
    return size;
}

int32_t EncodeQuantized8(const Work& work, uint8_t* destination)
{
    // A flat channel has no range to divide by; with 1 in its place every step is 0 and decodes to
    // the minimum.
    const float extent = work.maximum == work.minimum ? 1.0f : work.range;
    const int32_t size = AnimChanLC::RecordSize(work.count);
    std::memset(destination, 0, size_t(size));
    StoreFloat(destination + 0, work.minimum);
    StoreFloat(destination + 4, extent * kOneStep8);
    uint8_t* q = destination + AnimChanLC::kSamplesOffset;
    // With a range from 10 to 50, sample 20 gives 63.75 + 0.5, so step 64, which decodes to about
    // 20.04.
    for (int32_t i = 0; i < work.count; ++i)
        q[i] = uint8_t(StepOf((work.samples[i] - work.minimum) * 255.0f * (1.0f / extent) + 0.5f, 255));
    return size;
}

struct KindCodec {
    int32_t (*estimate)(const Work&);
    int32_t (*encode)(const Work&, uint8_t*);
};

// By kind code / 4, in the order in which automatic choice tries them.
constexpr KindCodec kCodecs[] = {
    {EstimateUncompressed, EncodeUncompressed},
    {EstimateConstant, EncodeConstant},
    {EstimateLinearSegments, EncodeLinearSegments},
    {EstimateQuantized8, EncodeQuantized8},
};
// The stream kind, code 16, has no row here and so is refused by the check below.
constexpr int32_t kCodecCount = int32_t(sizeof kCodecs / sizeof kCodecs[0]);

bool IsCompressorKind(int32_t kind)
{
    return kind >= 0 && kind % 4 == 0 && kind / 4 < kCodecCount;
}

} // namespace

int32_t AnimChanCompressor::Compress(float* samples, int32_t count, bool rotation, int32_t& kind)
{
    const Work work = Prepare(samples, count, rotation);
    if (g_settings.forcedKind != kChoose) {
        // Constant is tried before the forced kind, as nothing is smaller than 0 bytes.
        if (EstimateConstant(work) == 0) {
            kind = AnimChan::kConstant;
            return 0;
        }
        // The index is valid because ForceKind stores only codes that have a row.
        int32_t size = kCodecs[g_settings.forcedKind / 4].estimate(work);
        if (size != kImpossible) {
            kind = g_settings.forcedKind;
            return size;
        }
        // The forced kind cannot hold the channel, for instance linear segments with 4 samples, so
        // it falls back to plain samples.
        kind = AnimChan::kUncompressed;
        return EstimateUncompressed(work);
    }
    int32_t best = kImpossible;
    kind = AnimChan::kUncompressed;
    // Stops at size 0, which cannot be beaten.
    for (int32_t i = 0; i < kCodecCount && best != 0; ++i) {
        int32_t size = kCodecs[i].estimate(work);
        // On a tie the earlier row wins. For 0, 1, 2, 3, 10 at 2 percent, plain samples and
        // segments both take 20 bytes, then the 8-bit kind wins with 16.
        if (size < best) {
            best = size;
            kind = i * 4;
        }
    }
    return best;
}

int32_t AnimChanCompressor::Encode(int32_t count, float* samples, bool rotation, uint8_t* destination, int32_t kind)
{
    if (!IsCompressorKind(kind)) {
        DebugPrint("AnimChanCompressor::Encode: no encoder for kind %d\n", kind);
        return 0;
    }
    // Cleaning samples that Compress has cleaned changes nothing, but it yields the range and
    // tolerance again. The destination must have room for the whole record.
    return kCodecs[kind / 4].encode(Prepare(samples, count, rotation), destination);
}

// At 0 percent, segments join only samples exactly on their line, and the 8-bit kind is out unless
// the range is 0.
void AnimChanCompressor::SetRotationTolerance(float percent)
{
    g_settings.rotationTolerance = percent;
}

void AnimChanCompressor::SetOtherTolerance(float percent)
{
    g_settings.otherTolerance = percent;
}

float AnimChanCompressor::GetRotationTolerance()
{
    return g_settings.rotationTolerance;
}

float AnimChanCompressor::GetOtherTolerance()
{
    return g_settings.otherTolerance;
}

void AnimChanCompressor::ForceKind(int32_t kind)
{
    // A refused code leaves the earlier choice in force. Code 4 is accepted, and Compress then
    // stores a channel that is not constant as plain samples.
    if (!IsCompressorKind(kind)) {
        DebugPrint("AnimChanCompressor::ForceKind: %d is no channel kind\n", kind);
        return;
    }
    g_settings.forcedKind = kind;
}

void AnimChanCompressor::ChooseKind()
{
    g_settings.forcedKind = kChoose;
}

void AnimChanCompressor::PushSettings()
{
    // Stores a copy; the current settings stay in force until they are changed.
    SettingsStack().Add(g_settings);
}

void AnimChanCompressor::PopSettings()
{
    Array<Settings>& stack = SettingsStack();
    // Without a saved entry the current settings stay as they are.
    if (stack.IsEmpty()) {
        DebugPrint("AnimChanCompressor::PopSettings: no settings were pushed\n");
        return;
    }
    // Copied out before the entry is removed.
    g_settings = stack.Last();
    stack.RemoveLast();
}

} // namespace vyk
