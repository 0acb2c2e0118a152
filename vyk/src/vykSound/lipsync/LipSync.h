#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/RegistryLoader.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ResourceInput;

// The mouth movement of one spoken line: for every frame, one byte per mouth channel (up to
// kChannels), sampled at a fixed rate. The file (".lip", little-endian): kind (0 or 1), frame size in
// bytes, data size in bytes, frames per second (float); kind 1 then has the channel table, the byte of
// each channel within a frame (kind 0 has channel i at byte i); then the frames. A record is in the
// lip-sync manager's registry, which holds no reference, from its load to its destruction.
class LipSync : public TaggedRefCount<AllocKind::Sound> {
public:
    static constexpr int32_t kChannels = 12;
    static constexpr int32_t kHeaderBytes = 16;
    static constexpr uint32_t kMaxKind = 1;
    // A fraction of a frame below this reads the frame alone, above 1 minus it the next frame alone.
    static constexpr float kSnap = 0.01f;

    // Reads a record of the input; ok is false for a file that is short, of an unknown kind, with frame
    // size 0, or whose data runs past the input.
    LipSync(ResourceInput& input, const Symbol& name, bool* ok);
    ~LipSync() override;

    // Seconds: frames / frames per second.
    float GetDuration() const;
    // The channel's value 0..1 at the time in seconds, blended between frames; -1 past the end, for a
    // time that is negative or not a number, for a channel outside 0..kChannels-1, and for a channel
    // whose byte lies outside the frame.
    float GetChannel(int32_t channel, float seconds) const;

    const Symbol& Name() const { return m_name; }
    uint32_t Kind() const { return m_kind; }
    uint32_t FrameSize() const { return m_frameSize; }
    uint32_t FrameCount() const { return m_frameCount; }
    float FramesPerSecond() const { return m_framesPerSecond; }

private:
    Symbol m_name;
    uint32_t m_kind = 0;
    uint32_t m_frameSize = 0;
    uint32_t m_frameCount = 0;
    float m_framesPerSecond = 0.0f;
    uint8_t m_channelTable[kChannels] = {};
    uint8_t* m_data = nullptr;
    bool m_registered = false;
};

// The resource loader of lip-sync data (chunk id "lipsync"; the chunk's payload is the file unchanged).
// Made and destroyed with the sound manager; keeps the loaded records by name without references.
class LipSyncManager : public RegistryLoader<LipSync>, public Service<LipSyncManager, AllocKind::VykSound, "LipSyncManager"> {
public:
    static constexpr char kTypeId[] = "lipsync";

    // The record of the name (any case), read from its file when it is not loaded; null when the file is
    // missing or malformed. While a bigfile is recorded, every locale variant of the file is recorded too.
    LipSync* Load(const Symbol& name);
    // The registered record of the name, else a new one read from the input; null when it is malformed.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    void ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform) override;

private:
    friend Service;
    LipSyncManager();
    ~LipSyncManager() override;
};

} // namespace vyk
