#pragma once

#include <cstdint>

namespace vyk {

// Chooses how a channel of plain float samples is stored in a reel: the smallest channel kind whose
// error stays within a tolerance, or the kind the settings force. A tolerance is a percentage of the
// channel's own value range, tighter for rotations. Every call first cleans the samples in place (NaN
// becomes 0, magnitudes below 0.00001 become 0), so that measuring and encoding the same samples always
// agree on the size. Measuring allocates nothing on the heap: the segment fit takes its scratch space
// from the stack allocator.
class AnimChanCompressor {
public:
    // The size of a kind that cannot hold the channel within the tolerance.
    static constexpr int32_t kImpossible = INT32_MAX;
    // Automatic choice.
    static constexpr int32_t kChoose = -1;

    // Chooses a kind (out) and answers its encoded size in bytes; writes nothing but the cleaned samples.
    static int32_t Compress(float* samples, int32_t count, bool rotation, int32_t& kind);
    // Writes the record of the kind at destination and answers its size in bytes.
    static int32_t Encode(int32_t count, float* samples, bool rotation, uint8_t* destination, int32_t kind);

    // Percentages of the value range.
    static void SetRotationTolerance(float percent);
    static void SetOtherTolerance(float percent);
    static float GetRotationTolerance();
    static float GetOtherTolerance();
    // Forces the uncompressed, linear-segment or 8-bit kind (0, 8 or 12); a constant channel stays
    // constant all the same.
    static void ForceKind(int32_t kind);
    static void ChooseKind();
    // Saves the three settings for a later PopSettings, last in, first out.
    static void PushSettings();
    static void PopSettings();
};

} // namespace vyk
