#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

#include <bit>
#include <cstdint>

namespace vyk {

class AnimChan;
class AnimReelChunk;
class AnimReelRegistry;
struct AnimReelWindow;

// One entry of a reel's channel index. The key is bone id * 65536 + field * 256 + type, and an index
// lists its keys in ascending order. The value is either a pointer to the channel object (bit 0 clear)
// or a tagged constant (bit 0 set): the bits of a float with bit 0 forced to 1, read back as that float.
// In files the value is 32 bits wide; in memory it is pointer-sized.
struct ChannelIndexEntry {
    // A constant of exactly 0 becomes the pattern 3, a denormal that callers take as zero.
    static constexpr uint32_t kTaggedZero = 3;

    static uint32_t MakeKey(uint16_t boneId, uint8_t field, uint8_t type)
    {
        return uint32_t(boneId) << 16 | uint32_t(field) << 8 | type;
    }
    static uint32_t TagConstant(float value)
    {
        uint32_t bits = std::bit_cast<uint32_t>(value);
        return bits == 0 ? kTaggedZero : bits | 1;
    }
    static bool IsTaggedConstant(uintptr_t value) { return (value & 1) != 0; }
    static float ConstantOf(uintptr_t value) { return std::bit_cast<float>(uint32_t(value)); }

    uint16_t BoneId() const { return uint16_t(key >> 16); }
    uint8_t Field() const { return uint8_t(key >> 8); }
    uint8_t Type() const { return uint8_t(key); }
    bool IsConstant() const { return IsTaggedConstant(value); }
    float Constant() const { return ConstantOf(value); }
    AnimChan* Channel() const { return reinterpret_cast<AnimChan*>(value); }

    uint32_t key;
    uintptr_t value;
};

// The bones of a reel by class: a bone sets bit (bone id & 31) of each mask it belongs to.
struct ChannelClassMasks {
    uint32_t class1000;
    uint32_t class3000;
    uint32_t class2000;
    // Plain bones with a channel of field 20, and with a channel of type 8.
    uint32_t field20;
    uint32_t type8;
};

// A piece of recorded bone animation: float channels keyed by (bone id, field, type), sampled at 30
// frames per second. The reel owns two blocks: the object block, which starts with the index and goes on
// with the channel objects, and the data block with their encoded samples. Constant channels cost
// neither. A reel with an owner and no scope is in the owner's registry from its construction to its
// destruction.
class AnimReel : public TaggedRefCount<AllocKind::AnimReel> {
public:
    // What a channel that the reel does not have evaluates to.
    static constexpr float kMissing = -999999.0f;
    static constexpr float kFrameSeconds = 0.033333f;
    // Fields of the channel key.
    static constexpr uint8_t kRotationField = 0;
    static constexpr uint8_t kTranslationField = 1;
    static constexpr uint8_t kScaleField = 2;
    // Axes x, y and z of a rotation, translation or scale field.
    static constexpr int32_t kAxisCount = 3;
    static constexpr uint8_t kFlagType = 8;
    // Bone ids with this bit are stored exactly: as a constant or uncompressed.
    static constexpr uint16_t kExactBoneBit = 0x1000;

    // The reel of a chunk that AnimReelChunk::CheckBuildable accepted; its last reference destroys it.
    AnimReel(AnimReelChunk& chunk, const Symbol& name, AnimReelRegistry* owner);
    ~AnimReel() override;
    AnimReel(const AnimReel&) = delete;
    AnimReel& operator=(const AnimReel&) = delete;

    // The index position of the channel, or -1. A cursor >= 0 scans forward from its position and gives
    // up at the first greater bone id; without one (or with a negative one) the index is searched. A hit
    // leaves the cursor at its position + 1.
    // Inline: the runtime looks up every channel of every bone of a pose through a cursor.
    int32_t FindChannel(uint16_t boneId, uint8_t field, uint8_t type, int32_t* cursor = nullptr) const
    {
        if (!cursor || *cursor < 0)
            return Search(ChannelIndexEntry::MakeKey(boneId, field, type), cursor);
        const uint32_t key = ChannelIndexEntry::MakeKey(boneId, field, type);
        for (int32_t position = *cursor; position < m_channelCount; ++position) {
            const uint32_t found = m_index[position].key;
            if (found == key) {
                *cursor = position + 1;
                return position;
            }
            if ((found >> 16) > boneId)
                break;
        }
        return -1;
    }
    // kMissing when absent.
    float EvaluateChannel(uint16_t boneId, uint8_t field, uint8_t type, float time,
                          const AnimReelWindow* window) const;
    // The value at an index position found before; kMissing for a position outside the index.
    float EvaluateAt(int32_t position, float time, const AnimReelWindow* window) const
    {
        if (position < 0 || position >= m_channelCount)
            return kMissing;
        const ChannelIndexEntry& entry = m_index[position];
        if (entry.IsConstant())
            return entry.Constant();
        return EvaluateObject(entry.Channel(), position, time, window);
    }
    // The channels of a pose at index positions found before (-1: none), sorted once by how they decode,
    // as a runtime keeps them for a clip: the plan holds a pose with the constants' values in place, which
    // a pose starts as, copied whole (most channels of a pose are constant, and one copy of the whole pose
    // costs less than a store for each of them), and the 8-bit channels are decoded in a loop of their
    // own, with the frame position worked out once for them all. A plan serves the reel it was made for,
    // while that reel lives.
    struct PosePlan {
        struct Slot {
            int32_t out;
            int32_t position;
        };
        struct Quantized {
            int32_t out;
            int32_t last; // the last sample of the channel
            const uint8_t* record;
        };
        // A value for every position: the constants', 0 where a loop below writes.
        Array<float> start{AllocKind::AnimationInst};
        int32_t constants = 0;
        Array<Quantized> quantized{AllocKind::AnimationInst};
        // The other kinds and the channels the reel does not have.
        Array<Slot> others{AllocKind::AnimationInst};
    };
    void MakePosePlan(const int32_t* positions, int32_t count, PosePlan* plan) const;
    // Values of a plan's channels into out, one each, in the order of its positions: a whole pose at one
    // time, each value as EvaluateAt gives it.
    void EvaluatePose(const PosePlan& plan, float time, const AnimReelWindow* window, float* out) const;
    float EvaluateFirst(uint16_t boneId, uint8_t field, uint8_t type) const;
    // Value at secondTime minus value at firstTime; 0 for a constant, kMissing when absent.
    float EvaluateDelta(uint16_t boneId, uint8_t field, uint8_t type, float firstTime, float secondTime,
                        const AnimReelWindow* window) const;
    float EvaluateDeltaAt(int32_t position, float firstTime, float secondTime, const AnimReelWindow* window) const;
    // 1 when the bone's flag channel (field 0, type 8) is above 0.001 at the time, else 0.
    int32_t IsFlagChannelOn(uint16_t boneId, float time, const AnimReelWindow* window) const;
    void GetChannelClassMasks(ChannelClassMasks& out) const;
    // Seconds: 0 without channels, else the longest channel, at least one frame.
    virtual float GetDuration() const;
    void SetNames(const Symbol& name, const Symbol& scope);
    // The owner is going away before the reel: the reel will not unregister.
    void ForgetOwner() { m_owner = nullptr; }

    // Builds the channel object of kind code `kind` at objectCursor over the data at dataCursor, as packed
    // reels store it, and advances both cursors past it; the index value of the channel. A tagged
    // constant comes back as it is and moves nothing.
    static uintptr_t PlaceChannel(uint32_t kind, uint8_t*& objectCursor, uint8_t*& dataCursor, int32_t sampleCount);

    const Symbol& GetName() const { return m_name; }
    const Symbol& GetScope() const { return m_scope; }
    AnimReelRegistry* GetOwner() const { return m_owner; }
    int32_t GetChannelCount() const { return m_channelCount; }
    int32_t GetFrameCount() const { return m_frameCount; }
    float GetFramesPerSecond() const { return m_framesPerSecond; }
    const ChannelIndexEntry* GetIndex() const { return m_index; }
    const Map<Symbol, float>& GetLabels() const { return m_labels; }

protected:
    // An empty reel that a derived reel fills.
    AnimReel(const Symbol& name, AnimReelRegistry* owner);

    // Enters the reel in its owner's registry (the last step of construction).
    void Register();
    // The longest channel's duration, at least one frame; 0 without channels.
    float ChannelDuration() const;
    // Allocates the object block for the index and objectBytes of channel objects.
    uint8_t* AllocObjectBlock(int32_t channelCount, size_t objectBytes);

    Symbol m_name;
    Symbol m_scope;
    AnimReelRegistry* m_owner;
    uint16_t m_channelCount = 0;
    uint16_t m_frameCount = 0;
    float m_framesPerSecond = 30.0f;
    uint8_t* m_dataBlock = nullptr;
    uint8_t* m_objectBlock = nullptr;
    ChannelIndexEntry* m_index = nullptr;
    Map<Symbol, float> m_labels;

private:
    // The binary search of FindChannel; a hit moves a cursor, when given, past it.
    int32_t Search(uint32_t key, int32_t* cursor) const;
    static float EvaluateObject(const AnimChan* channel, int32_t position, float time, const AnimReelWindow* window);
    void BuildPacked(AnimReelChunk& chunk);
    void BuildFromRecords(AnimReelChunk& chunk);
};

} // namespace vyk
