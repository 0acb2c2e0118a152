// Reads arbitrary bytes as the rumble data base's class data: the input's first bytes pick how much of the
// rest the image claims to be, and maybe a record count written over the image's own; the rumble manager
// builds its effects from the image through the checked view, then plays every named record in the game or
// the UI playlist, counts the lists down, lists them on a recording render device and stops them. Every
// record and name must be read within the image; whatever the values, nothing may crash, hang or read out
// of bounds, every named record must give an effect, and the manager must release every name it took.

#include "fuzz/FuzzSupport.h"
#include "game/messages/RumbleData.h"
#include "game/messages/RumbleManager.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/creature/CreatureFactory.h"

#include <cstdint>
#include <cstring>

namespace RumbleDataFuzz {

namespace {

constexpr size_t kScriptBytes = 32;

// A step of 0 to about 1 second, with 0 (a paused game) common.
float Step(fuzz::ByteScript& script)
{
    const uint8_t byte = script.Byte();
    return byte < 64 ? 0.0f : float(byte - 64) / 192.0f;
}

// The manager of the game's span over the image, made as the game makes it: from the class data of the
// registered data base class, whose registration ends once the manager has read it.
void CreateManager(const uint8_t* image, size_t size, int32_t claimedSize)
{
    // The class data in a block of its own, so that a read past its end is one past the allocation.
    void* classData = ::operator new(size);
    if (size > 0)
        std::memcpy(classData, image, size);
    auto* dataBase = new CreatureFactory(vyk::String::FromText(RumbleManager::kDataBaseClass), nullptr, nullptr,
                                         vyk::String(), classData, vyk::String(), vyk::String(), {}, nullptr, {});
    dataBase->SetTuneDataSize(claimedSize);
    RumbleManager::Create();
    delete dataBase;
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes)
        return 0;
    fuzz::ByteScript script(data, kScriptBytes);
    std::vector<uint8_t> image(data + kScriptBytes, data + size);
    const int32_t claimedSize = script.ClaimedSize(image.size());
    // A count of the script's own over the image's, from none to far past what any image holds.
    if (script.Byte() & 1 && image.size() >= sizeof(RumbleDataRecord)) {
        int32_t count = 0;
        for (int32_t i = 0; i < 4; ++i)
            count = int32_t(uint32_t(count) << 8 | script.Byte());
        std::memcpy(image.data() + offsetof(RumbleDataRecord, effectCount), &count, sizeof count);
    }

    // One device for the run: making one costs more than the rest of an input.
    static vyk::RecordingRenderDevice device;
    device.ClearCalls();
    vyk::RenderDevice::SetInstance(&device);
    CreateManager(image.data(), image.size(), claimedSize);
    // The same image read again, for the names the manager must now know.
    const RumbleData records(image.data(), claimedSize, vyk::String::FromText("fuzz"));
    if (records.Count() < 0 || records.Count() * int64_t(sizeof(RumbleEffectRecord)) > claimedSize)
        abort();
    for (int32_t i = 0; i < records.Count(); ++i) {
        const char* name = records.Name(records.Record(i));
        if (!name)
            continue;
        if (!RumbleManager::FindEffect(vyk::String::FromText(name)))
            abort();
        if (script.Byte() & 1)
            RumbleManager::PlayUIEffect(vyk::String::FromText(name));
        else
            RumbleManager::PlayEffect(vyk::String::FromText(name));
        if (script.Byte() & 1)
            RumbleManager::Update(Step(script), Step(script));
    }
    const uint8_t finish = script.Byte();
    if (finish & 1)
        RumbleManager::Disable();
    RumbleManager::Update(Step(script), Step(script));
    RumbleManager::DumpPlaylist();
    if (finish & 2)
        RumbleManager::StopAll();
    RumbleManager::Destroy();
    vyk::RenderDevice::SetInstance(nullptr);
    if (!RumbleManager::GamePlaylist().IsEmpty() || !RumbleManager::UIPlaylist().IsEmpty())
        abort();
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace RumbleDataFuzz
