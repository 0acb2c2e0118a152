// Reads arbitrary bytes as the player class's class data: the input's first byte picks how much of the
// rest the image claims to be (the whole of it, or a cut of it), the next bytes drive a level set-up and
// a run of frames of lore and health with feeding, damage, drain and healing, the periodic drain and the
// stick direction, then the root behaviour's tuning from the image, its jumps solved from the image's jump
// blocks and its locomotion values read with the fall to death's sound; the same bytes are read as a
// player's init data as well. Every field, table row, name and jump block must be read within the image
// (the feeding, selection, combo, dark-gift and super-jump names too), and the values, however wild, must never crash, hang or read out
// of bounds; health never drops below 0 and the root's active jump is the tuned normal jump.

#include "fuzz/FuzzSupport.h"
#include "game/player/classdata/MalrekClassData.h"
#include "game/player/classdata/MalrekDefenceTune.h"
#include "game/player/classdata/MalrekDarkGiftTune.h"
#include "game/player/classdata/MalrekGrabTune.h"
#include "game/player/classdata/MalrekSuperJumpTune.h"
#include "game/player/classdata/MalrekInitData.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace MalrekClassDataFuzz {

namespace {

constexpr size_t kScriptBytes = 64;
constexpr int32_t kFrames = 32;

// Amounts of lore and health from the script's bytes: 0 to 510.
float Amount(fuzz::ByteScript& script)
{
    return float(script.Byte()) * 2.0f;
}

void ReadEveryName(const MalrekClassData& data)
{
    size_t total = std::strlen(data.LoreOrbEffect()) + std::strlen(data.MarkerClass()) +
                   std::strlen(data.CombatSound()) + std::strlen(data.AccessoryClass());
    for (int32_t i = -1; i <= MalrekClassRecord::kSoundCount; ++i)
        total += std::strlen(data.Sound(i));
    for (int32_t i = -1; i <= data.GiftRowCount(); ++i)
        total += std::strlen(data.GiftRowLevelName(data.GiftRow(i)));
    const MalrekGiftRow row = data.GiftRowForLevel("crypt");
    total += size_t(row.loreLevel & 1) + std::strlen(data.GiftRowLevelName(row));
    for (int32_t i = -1; i <= 4; ++i)
        total += data.SenseValue(i) > 0.0f ? 1 : 0;
    if (total == SIZE_MAX)
        abort();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes)
        return 0;
    fuzz::ByteScript script(data, kScriptBytes);
    // The image in a buffer of its own, so that a read past its end is one past the allocation.
    std::vector<uint8_t> image(data + kScriptBytes, data + size);
    const int32_t imageSize = script.ClaimedSize(image.size());
    const MalrekClassData classData(image.data(), imageSize, vyk::String::FromText("fuzz"));
    ReadEveryName(classData);
    // The same bytes as a placed player's init data.
    const MalrekInitData init(image.data(), imageSize, vyk::String::FromText("fuzz"));
    for (const char* name : {init.LevelName(), init.RestoreLevelName()})
        if (name && std::strlen(name) >= size_t(imageSize))
            abort();

    malrek::MalrekState state(new MalrekTuning);
    state.SetClassData(classData);
    MalrekHealth health(&state);
    MalrekLore lore(nullptr, &state);
    state.SetHealthAndLore(&health, &lore);

    const int32_t level = int32_t(script.Byte()) - 8;
    const uint8_t setUp = script.Byte();
    if (setUp & 1)
        lore.SetLevelRestoring(level, Amount(script) - 100.0f);
    else
        lore.SetLevel(level, Amount(script));
    // The level's gift row: one the image names, when it names any, or the default row.
    const int32_t row = classData.GiftRowCount() > 0 ? script.Byte() % classData.GiftRowCount() : 0;
    state.SetDarkGiftAvailability(classData.GiftRowLevelName(classData.GiftRow(row)), (setUp & 2) != 0);
    lore.QueueLoreOrbs(0.0f, float(script.Byte()) / 255.0f, Amount(script), nullptr);
    const float dt = float(script.Byte() + 1) / 64.0f;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        const uint8_t action = script.Byte();
        if (action & 1)
            lore.AddLore(Amount(script));
        if (action & 2)
            health.TakeDamage(Amount(script));
        if (action & 4)
            health.Drain(classData.DrainAmount());
        if (action & 8)
            health.Heal(Amount(script));
        if (action & 16)
            health.LevelUp();
        state.PeriodicHealthTick(dt);
        state.UpdateStickDirection();
        lore.Update(dt);
        health.Update(dt);
        if (health.Health() < 0.0f)
            abort();
    }
    // The root behaviour's tuning from the same image, twice: the second application reads the image the
    // first one marked.
    malrek::MalrekTopLevelBehavior root(new MalrekTuning);
    root.Init(nullptr);
    root.ApplyClassData(image.data(), imageSize);
    root.ApplyClassData(image.data(), imageSize);
    const MalrekTuning& tune = *root.State().Tune();
    if (std::memcmp(&root.activeJump, &tune.normalJump, sizeof(JumpController)) != 0 ||
        std::memcmp(root.activeProfiles, tune.normalProfiles, sizeof root.activeProfiles) != 0)
        abort();
    if (tune.fallToDeathSound.Length() > 0 && int64_t(tune.fallToDeathSound.Length()) >= int64_t(imageSize))
        abort();
    // The feeding, selection, combo, dark-gift and super-jump names lie inside the image as well.
    for (const vyk::String* name :
         {&tune.bloodEffect, &tune.feedEmitterClass, &tune.feedStreamClass, &tune.feedMouthEffect, &tune.feedFinishEffect,
          &tune.selectEndSound, &tune.charmSelectAura, &tune.charmReticleClass, &tune.charmMarkClass,
          &tune.charmActionMarkClass, &tune.telekinesisSelectAura, &tune.telekinesisReticleClass,
          &tune.telekinesisMarkClass, &tune.ruptureEmitterClass, &tune.speedFreezeSound, &tune.speedNormalSound,
          &tune.markerAClass, &tune.markerBClass, &tune.markerCClass, &tune.previewFlyerClass, &tune.previewEffectName,
          &tune.targetingAura, &tune.blockedAura, &tune.telekinesisCarryEffectAttack,
          &tune.telekinesisCarryEffectObject, &tune.telekinesisImpactEffect, &tune.telekinesisImpactSound})
        if (name->Length() > 0 && int64_t(name->Length()) >= int64_t(imageSize))
            abort();
    // The grab's record: an image that ends before it reads all zeros.
    const MalrekGrabTune grab = ReadMalrekGrabTune(image.data(), imageSize);
    const MalrekGrabTune none{};
    if (int64_t(imageSize) <= kMalrekGrabTuneOffset && std::memcmp(&grab, &none, sizeof grab) != 0)
        abort();
    // The guard's record: an image that ends before its end keeps the defaults.
    if (int64_t(imageSize) < kMalrekDefenceTuneOffset + int64_t(sizeof(MalrekDefenceTune)) &&
        (ReadMalrekDefenceTune(image.data(), imageSize) || tune.blockReadyTime != MalrekTuning().blockReadyTime))
        abort();
    // The dark gifts' record likewise.
    const MalrekDarkGiftTune gifts = ReadMalrekDarkGiftTune(image.data(), imageSize, nullptr);
    const MalrekDarkGiftTune noGifts{};
    if (int64_t(imageSize) <= kMalrekDarkGiftTuneOffset && std::memcmp(&gifts, &noGifts, sizeof gifts) != 0)
        abort();
    // The super jump's record likewise; however wild its probe count, the tuning holds it to its bounds.
    const MalrekSuperJumpTune jump = ReadMalrekSuperJumpTune(image.data(), imageSize, nullptr);
    const MalrekSuperJumpTune noJump{};
    if (int64_t(imageSize) <= kMalrekSuperJumpTuneOffset && std::memcmp(&jump, &noJump, sizeof jump) != 0)
        abort();
    if (tune.landingRoomProbes < 0 || tune.landingRoomProbes > MalrekTuning::kMaxRoomProbes)
        abort();
    return 0;
}

} // namespace MalrekClassDataFuzz
