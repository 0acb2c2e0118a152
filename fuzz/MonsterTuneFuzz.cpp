// Reads arbitrary bytes as an AI creature class's tune record: the input's first byte picks how much of the rest the
// image claims to be; the health, the shadow, the charm word and the weapon description (every class name, bone and
// extra weapon row) are read through the checked view. Every field, name and row must be read within the claimed
// image; whatever the values, nothing may crash, hang or read out of bounds, and the extras may claim no more rows
// than the image holds. The melee combat block after the head is read the same way: its fields, its three tables (no
// more rows than the image holds, each row read whole) and the damage table's lookup over any class and level the
// script's bytes give. So are the senses, the reaction block's hit sounds and names (also through the block view the
// held creature reads it by), the highlight block's two lists and the mind block's words: the kind, the ranges, the
// switches and the twelve stealth-kill alignment pairs. The bytes are read again as a boss's record (with its voice
// prefix and its head-tracking table), and both combat blocks' ranged parts with their launch descriptions. Last,
// on a creature of a class whose tune is the image (as much of it as is claimed), the monster's top level starts
// (its tune blocks, health, weapons and shadow from the record) and its script resets as a monster script resets
// at its start, with a camera near enough for its weapons and head tracking: its kind, its sensor, its highlight,
// its voice (the code's letters or text, the sounds it preloads), its head-look bones and its health come from the
// record; then a boss's top level starts on the same bytes. Each is sent a frame.

#include "fuzz/FuzzSupport.h"
#include "game/ai/actor/Actor.h"
#include "game/ai/actor/MonsterTune.h"
#include "game/ai/combat/MeleeCombatBase.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/GameMsgTypes.h"
#include "game/scriptclasses/monster/Smonsterscript.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace MonsterTuneFuzz {

namespace {

constexpr size_t kScriptBytes = 4;

// The name lies wholly inside the image, its terminating zero included.
void CheckName(const char* name, const std::vector<uint8_t>& image, int32_t claimedSize)
{
    if (!name)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    if (bytes < image.data() || bytes + std::strlen(name) >= image.data() + claimedSize)
        abort();
}

// A creature of a class whose tune is the image, claimed at its size, with its top level made and started
// on that tune (the start reads the class's tune through the creature); the class goes with the creature.
struct FuzzedCreature {
    FuzzedCreature(const std::vector<uint8_t>& image, int32_t claimedSize, const char* behavior,
                   vyk::BehaviorCreator topLevel)
    {
        void* tune = operator new(image.size() + 1);
        if (!image.empty())
            std::memcpy(tune, image.data(), image.size());
        factory = new CreatureFactory(vyk::String::FromText("fuzzedclass"), nullptr, nullptr,
                                      vyk::String::FromText(behavior), tune, vyk::String(), vyk::String(), {},
                                      nullptr, {});
        factory->SetTuneDataSize(claimedSize);
        const vyk::Vec3 at{};
        CreatureCreateInfo info;
        info.position = &at;
        info.rotation = &at;
        info.creatureClass = factory;
        creature = ::new (vyk::AllocKind::Creature) Creature(info);
        vyk::CreateBehavior(creature, topLevel, nullptr, nullptr);
    }
    ~FuzzedCreature()
    {
        delete creature;
        delete factory;
    }
    CreatureFactory* factory;
    Creature* creature;
};

// A monster's top level started on the image, then its script reset on it as a monster script resets at its
// start, and a frame sent; a boss's top level started on the same bytes and sent a frame.
void StartTopLevels(const std::vector<uint8_t>& image, int32_t claimedSize)
{
    vyk::ProcessMsg frame(0.25f, 1.0f);
    {
        FuzzedCreature monster(image, claimedSize, TopLevelAIBehavior::kBehaviorName,
                               vyk::CreateBehaviorOf<TopLevelAIBehavior>);
        vyk::RefCountPtr<Smonsterscript> script(new Smonsterscript(nullptr));
        script->SetOwnerCreature(monster.creature);
        script->Reset();
        if (!script->Started())
            abort();
        // A voice name is the folder, the code and the number; never past the buffer it is made in.
        if (script->VoicePrefix().Length() > 127)
            abort();
        script->HandleMsg(frame);
    }
    FuzzedCreature boss(image, claimedSize, TopLevelBossBehavior::kBehaviorName,
                        vyk::CreateBehaviorOf<TopLevelBossBehavior>);
    boss.creature->HandleMsg(frame);
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    RegisterGameMsgTypes();
    vyk::RegisterCommonMsgTypes();
    vyk::CreatureTick::Create();
    vyk::CollisionManager::Create();
    CommonSpaceManager::Create();
    vyk::BehaviorManager::Create();
    CrowdControl::Create();
    AttachedMissileRegistry::Create();
    Smonsterscript::SetViewDistance([](const vyk::Vec3&) { return 100.0f; });
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes)
        return 0;
    fuzz::ByteScript script(data, kScriptBytes);
    // The image in a block of its own, so that a read past its end is one past the allocation.
    std::vector<uint8_t> image(data + kScriptBytes, data + size);
    const int32_t claimedSize = script.ClaimedSize(image.size());
    const MonsterTune tune(image.empty() ? nullptr : image.data(), claimedSize);
    volatile float sink = tune.Health() + tune.Shadow().maxDistance + float(tune.ShadowKind()) +
                          (tune.NoCharm() ? 1.0f : 0.0f);
    (void)sink;
    const WeaponDescription weapons = tune.Weapons();
    CheckName(weapons.PrimaryClass(), image, claimedSize);
    CheckName(weapons.SecondaryClass(), image, claimedSize);
    const int32_t extras = weapons.ExtraCount();
    if (extras < 0 || int64_t(extras) * int64_t(sizeof(ExtraWeaponRecord)) > claimedSize)
        abort();
    int64_t bones = int64_t(weapons.PrimaryAttach()) + weapons.SecondaryAttach() + weapons.HandAttach();
    for (int32_t i = -1; i <= extras; ++i) {
        CheckName(weapons.ExtraClass(i), image, claimedSize);
        bones += weapons.ExtraAttach(i);
    }
    if (bones == INT64_MIN)
        abort();

    const MeleeCombatTune combat = tune.Combat();
    float sum = combat.TurnStep() + combat.BusyTargetAttackChance() + combat.TriggerPos().maxRange +
                combat.Triple(MeleeCombatTune::kDodgeBranch).chances[2] + combat.Float(MeleeCombatTune::kCrawlHealth);
    const int32_t swings = combat.ComboHitPosCount();
    const int32_t specials = combat.SpecialCount();
    const int32_t unstoppables = combat.UnstoppableCount();
    if (swings < 0 || int64_t(swings) * int64_t(sizeof(AttackRegion)) > claimedSize || specials < 0 ||
        int64_t(specials) * int64_t(sizeof(SpecialAttackEntry)) > claimedSize || unstoppables < 0 ||
        int64_t(unstoppables) * int64_t(sizeof(UnstoppableAttackEntry)) > claimedSize)
        abort();
    for (int32_t i = -1; i <= swings; ++i) {
        AttackRegion region{};
        if (combat.ComboHitPos(i, region) != (i >= 0 && i < swings))
            abort();
        sum += region.minRange;
    }
    for (int32_t i = -1; i <= specials; ++i) {
        SpecialAttackEntry special{};
        if (combat.Special(i, special) != (i >= 0 && i < specials))
            abort();
        sum += special.chance;
    }
    for (int32_t i = -1; i <= unstoppables; ++i) {
        UnstoppableAttackEntry unstoppable{};
        if (combat.Unstoppable(i, unstoppable) != (i >= 0 && i < unstoppables))
            abort();
        sum += float(unstoppable.grab);
    }
    // The blocks after the combat block: the senses, every hit sound, both highlight lists row by row.
    sum += tune.Perception().hearingRange + tune.Float(MonsterTuneLayout::kReaction, ReactionBlock::kLayTime);
    for (int32_t weaponClass = -1; weaponClass <= 8; ++weaponClass)
        for (int32_t level = -1; level <= 5; ++level)
            CheckName(tune.HitSound(weaponClass, level), image, claimedSize);
    CheckName(tune.Text(MonsterTuneLayout::kReaction, ReactionBlock::kSplashSound), image, claimedSize);
    // The reaction block as the held and thrown creature reads it, found by its address in the image.
    const bool holdsReactions = image.size() > size_t(MonsterTuneLayout::kReaction);
    const TuneBlockView reactions(tune.View(), holdsReactions ? image.data() + MonsterTuneLayout::kReaction : nullptr);
    CheckName(reactions.Text(ReactionBlock::kSplashSound), image, claimedSize);
    CheckName(reactions.Text(ReactionBlock::kSplashEffect), image, claimedSize);
    sum += reactions.Float(ReactionBlock::kSplashSlowdown) + float(reactions.Word(ReactionBlock::kGetUpAtOnce));
    for (bool target : {false, true}) {
        const int32_t count = tune.HighlightCount(target);
        if (count < 0 || int64_t(count) * int64_t(sizeof(HighlightEntry)) > claimedSize)
            abort();
        for (int32_t i = -1; i <= count; ++i) {
            HighlightEntry entry{};
            if (tune.HighlightAt(target, i, entry) != (i >= 0 && i < count))
                abort();
            sum += entry.value;
        }
    }
    if (tune.Block(MonsterTuneLayout::kHighlight, 24) && claimedSize < MonsterTuneLayout::kHighlight + 24)
        abort();
    // The voice's code text lies inside the image.
    CheckName(tune.Text(MonsterTuneLayout::kMind, MindBlock::kVoiceCode), image, claimedSize);
    // The mind block: a word or float outside the image reads as 0.
    for (int32_t offset = -4; offset <= MindBlock::kVoiceOff + 4; offset += 4) {
        const int64_t at = MonsterTuneLayout::kMind + offset;
        const int32_t word = tune.MindWord(offset);
        if ((at < 0 || at + 4 > claimedSize) && (word != 0 || tune.MindFloat(offset) != 0.0f))
            abort();
        sum += float(word & 1);
    }

    // The same bytes as a boss's record: its fields, its blocks (only those the image holds whole), its
    // weapons and shadow; and the ranged part of its combat block with its launch description.
    const BossTune boss(image.empty() ? nullptr : image.data(), claimedSize);
    sum += boss.Health() + boss.LoseRange() + boss.Sight().normal.range + boss.AmbientScale() + boss.LightScale() +
           (boss.Invulnerable() ? 1.0f : 0.0f) + boss.Shadow().params.maxDistance;
    CheckName(boss.Shadow().params.modelName, image, claimedSize);
    CheckName(boss.Weapons().PrimaryClass(), image, claimedSize);
    // Its voice prefix is a name like the others; its head-tracking table holds whole rows of the image only.
    CheckName(boss.VoicePrefix(), image, claimedSize);
    sum += boss.DeathLite() ? 1.0f : 0.0f;
    const vyk::StructImageView head = boss.HeadTable();
    if (head.Size() % int32_t(sizeof(Actor::HeadTrackingEntry)) != 0 ||
        head.Size() > BossRecord::kHeadTableRows * int32_t(sizeof(Actor::HeadTrackingEntry)) ||
        (head.Size() > 0 && (head.Bytes() != image.data() + BossRecord::kHeadTable ||
                             BossRecord::kHeadTable + head.Size() > claimedSize)))
        abort();
    for (int32_t row = 0; row * int32_t(sizeof(Actor::HeadTrackingEntry)) < head.Size(); ++row) {
        Actor::HeadTrackingEntry entry{};
        if (!head.Read(int64_t(row) * int64_t(sizeof entry), entry))
            abort();
        sum += entry.weight + entry.lower[0] + entry.upper[2];
    }
    for (int32_t i = -1; i <= ActorStateData::kTuneBlockCount; ++i)
        if (boss.Block(i) && (i < 0 || i >= ActorStateData::kTuneBlockCount || claimedSize <= BossRecord::kBlocks[i]))
            abort();
    for (const MeleeCombatTune& ranged : {combat, boss.Combat()}) {
        const LaunchDescription launch = ranged.Launch();
        CheckName(launch.MissileClass(), image, claimedSize);
        sum += ranged.MinRange() + ranged.MaxRange() + ranged.ShotInterval() + float(ranged.ShotsPerLoad()) +
               (ranged.RangedAttack() ? 1.0f : 0.0f) + (ranged.RangeWeaponRequired() ? 1.0f : 0.0f) + launch.Speed() +
               float(launch.SpawnBone()) + float(launch.PassWord(0)) + float(launch.PassWord(1)) + float(launch.AlignMode()) +
               launch.HitChance() + launch.MissRadiusMin() + launch.MissRadiusMax() + launch.MaxRedirect();
    }

    // The damage table in a block of its own size: any class and level reads inside it or answers 0.
    std::vector<int32_t> damages(1 + 8 * 5);
    for (size_t i = 0; i < damages.size(); ++i)
        damages[i] = int32_t(i) + 1;
    while (script.More()) {
        const int32_t weaponClass = int8_t(script.Byte());
        const int32_t level = int8_t(script.Byte());
        const int32_t damage = LookupDamage(weaponClass, level, damages.data());
        const bool inside = weaponClass >= 0 && weaponClass < 8 && level >= 0 && level < 5;
        if (damage != (inside ? 2 + weaponClass * 5 + level : 0))
            abort();
    }
    volatile float combatSink = sum;
    (void)combatSink;

    StartTopLevels(image, claimedSize);
    return 0;
}

} // namespace MonsterTuneFuzz
