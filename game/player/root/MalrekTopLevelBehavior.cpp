#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/state/MalrekTuning.h"
#include "game/ui/GameUI.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureLighting.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"

#include <cmath>
#include <cstring>

namespace malrek {

namespace {

constexpr float kDegrees = MalrekTopLevelBehavior::kDegreesToRadians;

float CosineOf(float degrees)
{
    return std::cos(degrees * kDegrees);
}

// The values of an align test in the class data's order; the turn rate is the one angle.
void SetAlignValues(vyk::TargetTest& test, uint32_t bits, const float* values, int32_t count)
{
    test.flags |= bits;
    test.axis = {values[0], values[1], values[2]};
    test.maxDistance = values[3];
    test.horizontalTolerance = values[4];
    test.longitudinalTolerance = values[5];
    test.lateralTolerance = values[6];
    test.longitudinalRate = values[7];
    test.lateralRate = values[8];
    test.turnRate = values[9] * kDegrees;
    test.longitudinalOffset = values[10];
    test.lateralOffset = values[11];
    if (count > 12) {
        test.distanceRate = values[12];
        test.preferredDistance = values[13];
    }
}

} // namespace

MalrekTopLevelBehavior::MalrekTopLevelBehavior(MalrekTuning* tune) : m_state(tune)
{
    RestoreJumps();
}

MalrekTopLevelBehavior::~MalrekTopLevelBehavior()
{
    if (GameUI* ui = GetGameUI(); ui && ui->PlayerState() == &m_state)
        ui->SetPlayerState(nullptr);
    m_lore.reset();
    m_health.reset();
}

Creature* MalrekTopLevelBehavior::Player() const
{
    return dynamic_cast<Creature*>(GetCreature());
}

void MalrekTopLevelBehavior::Init(const void*)
{
    m_health = std::make_unique<MalrekHealth>(&m_state);
    m_lore = std::make_unique<MalrekLore>(Player(), &m_state);
    m_state.SetHealthAndLore(m_health.get(), m_lore.get());
}

void MalrekTopLevelBehavior::RestoreJumps()
{
    const MalrekTuning* tune = m_state.Tune();
    if (!tune)
        return;
    jumps[0] = tune->jumps[kNormalJump];
    jumps[1] = tune->jumps[kNormalVariant1];
    jumps[2] = tune->jumps[kNormalVariant2];
    jumps[3] = tune->jumps[kNormalVariant3];
}

void MalrekTopLevelBehavior::LookupSound(const char* name,
                                         std::unique_ptr<vyk::SoundInst, MalrekState::SoundDestroyer>& out)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!name || !*name || !sounds)
        return;
    vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromText(name));
    if (sound)
        out.reset(sound->CreateInstance());
}

void MalrekTopLevelBehavior::ConfigureDarkGifts(const MalrekTuneRecord& record, const vyk::StructImageView& image)
{
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind) {
        DarkGift* gift = m_state.GetGift(kind);
        if (!gift)
            continue;
        const MalrekGiftTune& tune = record.gifts[kind];
        const char* powerup = image.TextAt(tune.powerupClass);
        const char* aura = image.TextAt(tune.auraEffect);
        gift->SetPowerup(vyk::String::FromText(powerup ? powerup : ""), vyk::String::FromText(aura ? aura : ""),
                         tune.auraDelay);
        if (auto* points = dynamic_cast<PointBasedDarkGift*>(gift)) {
            points->SetCost(tune.value);
            points->SetColorA(tune.colorA);
            points->SetColorB(tune.colorB);
        } else if (auto* regenerating = dynamic_cast<RegeneratingDarkGift*>(gift)) {
            regenerating->SetRechargeTime(tune.value);
        }
    }
    const DarkGift* selected = m_state.GetSelectedGift();
    if (!selected || !selected->IsAvailable()) {
        const DarkGift* stealth = m_state.GetGift(kDarkGiftStealth);
        m_state.Select(stealth && stealth->IsAvailable() ? kDarkGiftStealth : -1);
    }
}

void MalrekTopLevelBehavior::ApplyClassData(void* image, int32_t size)
{
    const Creature* player = Player();
    const vyk::String className = player && player->GetClass() ? player->GetClass()->GetClassName() : vyk::String();
    m_state.SetClassData(MalrekClassData(image, size, className));
    if (m_lore)
        m_lore->SetLevel(m_lore->Level(), m_lore->Lore());
    const MalrekTuneRecord record = ReadMalrekTune(image, size, className.CText());
    const vyk::StructImageView view(image, size);
    ConfigureDarkGifts(record, view);

    MalrekTuning& tune = *m_state.Tune();
    // Each base jump before its variants; the names only label the jumps' own warnings.
    tune.jumps[kNormalJump].Set(&record.normalJump, "normalJump");
    tune.jumps[kSideVertJump].Set(&record.sideVertJump, "sideVertJump");
    for (int32_t i = 0; i < 3; ++i)
        tune.jumps[kNormalVariant1 + i].Derive(record.normalVariants[i], {}, tune.jumps[kNormalJump]);
    static const char* const kCombatNames[] = {"combatUVJump", "combatFVJump", "combatBVJump",
                                               "combatSVJump", "combatFDVJump", "combatBDVJump"};
    static const int32_t kCombatSlots[] = {kCombatUVJump,  kCombatFVJump,  kCombatBVJump,
                                           kCombatSVJump,  kCombatFDVJump, kCombatBDVJump};
    for (int32_t i = 0; i < 6; ++i) {
        JumpController& base = tune.jumps[kCombatSlots[i]];
        base.Set(&record.combatJumps[i], kCombatNames[i]);
        if (i > 0)
            tune.jumps[kCombatSlots[i] + 1].Derive(record.combatVariants[i - 1], {}, base);
    }

    for (int32_t i = 0; i < 4; ++i)
        tune.movement[i] = record.movement[i];
    tune.movementSwitch = record.movementSwitch != 0;
    for (int32_t i = 0; i < 2; ++i)
        tune.limitCosines[i] = CosineOf(record.limitAngles[i]);
    for (int32_t i = 0; i < 4; ++i) {
        tune.frontDistances[i] = record.frontDistances[i];
        tune.frontRanks[i] = record.frontRanks[i];
        tune.sideDistances[i] = record.sideDistances[i];
        tune.sideRanks[i] = record.sideRanks[i];
        tune.rearDistances[i] = record.rearDistances[i];
        tune.rearRanks[i] = record.rearRanks[i];
    }
    tune.frontHalfAngle = record.frontHalfAngle * kDegrees;
    tune.sideLimit = record.sideLimit * kDegrees;
    for (int32_t i = 0; i < 3; ++i)
        tune.turnRates[i] = record.turnRates[i] * kDegrees;
    tune.stealthKillFacingCosine = CosineOf(record.stealthKillFacingAngle);
    tune.stealthKillApproachCosine = CosineOf(record.stealthKillApproachAngle);
    tune.stealthKillDistance = record.stealthKillDistance;
    tune.lookAtUpdate = record.lookAtUpdate;
    tune.lookAtBlend = record.lookAtBlend;
    for (int32_t bone = 0; bone < 4; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            tune.lookAtLimits[bone][axis] = record.lookAtLimits[bone][axis] * kDegrees;
    for (int32_t i = 0; i < 4; ++i)
        tune.ledge[i] = record.ledge[i];
    tune.ledge[4] = CosineOf(record.ledgeWallAngle);
    tune.ledge[5] = CosineOf(record.ledgeTopAngle);
    tune.superJumpSlopeCosine = CosineOf(record.superJumpSlopeAngle);

    PolywalkerParams::SetFromTune(tune.targetTests[0], record.grabTest);
    SetAlignValues(tune.targetTests[1], 0x4 | 0x400 | 0x800 | 0x1000, record.alignTest, 12);
    SetAlignValues(tune.targetTests[2], 0x400 | 0x800, record.approachTest, 14);

    const float yaw = record.viewYawLimit * kDegrees;
    constexpr float kHalfPi = 1.5707964f;
    tune.viewVolume = vyk::ViewVolume(record.viewMinRange, record.viewMaxRange, yaw, yaw, kHalfPi, kHalfPi);

    std::memcpy(tune.block, record.block, sizeof(tune.block));
    float angle = 0.0f;
    std::memcpy(&angle, &record.block[1], sizeof(angle));
    angle *= kDegrees;
    std::memcpy(&tune.block[1], &angle, sizeof(angle));

    PolywalkerParams::SetFromTune(tune.targetTests[3], record.interactionTest);
    tune.targetTests[3].bone = record.interactionTestBone;
    tune.interactionRangeSquared = record.interactionRange * record.interactionRange;
    tune.trailingWord = record.trailingWord;
    tune.trailingSwitch = record.trailingSwitch != 0;

    RestoreJumps();

    for (int32_t i = 0; i < kSoundCount; ++i)
        LookupSound(m_state.ClassData().Sound(i), m_state.sounds[i]);

    // Marks the class data applied, for every creature of the class.
    if (image && size >= int32_t(sizeof(int32_t))) {
        const int32_t applied = 1;
        std::memcpy(image, &applied, sizeof(applied));
    }

    if (Creature* creature = Player()) {
        creature->EnableLighting(true);
        creature->SetLightingMode(kLightingMode);
        creature->SetLightingScales(record.lightingScales[0], record.lightingScales[1]);
        const vyk::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
        vyk::ReplaceCreatureModelColors(creature, white, white, vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }

    if (GameUI* ui = GetGameUI()) {
        if (ui->PlayerState() == &m_state)
            ui->SetPlayerState(nullptr);
        ui->SetPlayerState(&m_state);
    }
}

const void* MalrekTopLevelBehavior::ClassImage(int32_t* size) const
{
    const Creature* player = Player();
    const CreatureFactory* factory = player ? player->GetClass() : nullptr;
    *size = factory ? factory->TuneDataSize() : 0;
    return factory ? factory->GetTuneData() : nullptr;
}

bool MalrekTopLevelBehavior::HandleNewInitData(vyk::NewInitDataMsg&)
{
    int32_t size = 0;
    // The class data is the class's own, shared by its creatures; applying it marks it.
    void* image = const_cast<void*>(ClassImage(&size));
    ApplyClassData(image, size);
    return true;
}

} // namespace malrek
