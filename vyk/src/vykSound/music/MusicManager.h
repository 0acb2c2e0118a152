#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/RegistryLoader.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

struct MusicSlot;

namespace vyk {

class ChunkOutput;

// A music bank loaded into a music slot: its ".mus" image (owned; the slot's sequences read it) and the
// slot it fills. It is in the music manager's registry (which holds no reference) from its
// construction to its destruction, and frees its slot when it goes, unless its data was freed before:
// the slot may hold another bank by then.
class MusicBank : public TaggedRefCount<AllocKind::Sound> {
public:
    // Takes over the image, a block of SND_Alloc.
    MusicBank(const Symbol& name, uint8_t* image, int32_t slot);
    ~MusicBank() override;

    const Symbol& Name() const { return m_name; }
    // 0 or 1.
    int32_t Slot() const { return m_slot; }
    // Frees the image and the slot's sequences and samples; the bank stays registered, without data.
    // Nothing for a bank without data.
    void FreeData();
    bool HasData() const { return m_image != nullptr; }

private:
    Symbol m_name;
    uint8_t* m_image;
    int32_t m_slot;
};

// The resource loader of music banks (chunk id "musicbnk"). A bank is cooked from the two files of its
// name, "<name>.mus" and "<name>.sam", into {uint32 size of the ".mus" image, the image, uint32 size of
// the ".sam" image, the image} (sizes aligned to 4), and loads in steps of at most kStepBytes into the
// first free music slot. Only two banks fit at once: a third load fails with a message.
class MusicManager : public RegistryLoader<MusicBank>, public Service<MusicManager, AllocKind::VykSound, "MusicManager"> {
public:
    static constexpr char kTypeId[] = "musicbnk";
    static constexpr int32_t kStepBytes = 32768;

    // The bank of the name ('\' read as '/'), loaded from its files when it is not loaded; null when
    // the files are missing or damaged or no slot is free.
    MusicBank* GetBank(const Symbol& name);
    ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name) override;
    // The bank is always cooked for the running program.
    bool NeedsNativeBuild(const Symbol&) override { return true; }
    void ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform) override;
    bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform) override;
    // The cooked payload of the bank's two files; false, with nothing written, when either is missing.
    bool Import(ChunkOutput& output, const Symbol& name);

private:
    friend Service;
    MusicManager();
    ~MusicManager() override;
};

} // namespace vyk
