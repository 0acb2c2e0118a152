/*
 * Turns feeding into lore and lore into levels. QueueLoreOrbs converts a drained share into orbs,
 * SpawnLoreOrb starts and queues each one, and Update adds an orb's lore when the oldest has
 * stopped playing. The shown lore then climbs, and the level rises when it meets the shown
 * threshold, not when the true lore does. The health object is kept in step whenever the level is
 * set or raised to one with its own row.
 */
#include "game/player/lore/MalrekLore.h"

#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/state/MalrekState.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

MalrekLore::MalrekLore(Creature* creature, malrek::MalrekState* state) : m_creature(creature), m_state(state) {}

MalrekLore::~MalrekLore() = default;

const MalrekClassData& MalrekLore::ClassData() const
{
    return m_state->ClassData();
}

int32_t MalrekLore::ClampLevel(const MalrekClassData& data, int32_t level)
{
    // The inner maximum keeps the upper bound from falling below the lower one when there are no
    // rows. With 10 rows, level 10 reads row 9.
    return std::clamp(level, 0, std::max(data.LevelCount() - 1, 0));
}

int32_t MalrekLore::ClampLevel(int32_t level) const
{
    return ClampLevel(ClassData(), level);
}

float MalrekLore::ThresholdOf(int32_t level) const
{
    return ClassData().LevelRow(ClampLevel(level)).loreThreshold;
}

int32_t MalrekLore::ValidLevel(int32_t level) const
{
    // Unlike ClampLevel, this keeps the level count itself, which stands for the last level
    // reached: with 10 rows, 10 stays 10.
    return std::clamp(level, 0, GetLevelCount());
}

void MalrekLore::SetLevel(int32_t level, float lore)
{
    level = ValidLevel(level);
    m_level = level;
    m_lore = m_shownLore = lore;
    m_threshold = m_shownThreshold = ThresholdOf(level);
    // The cut needs the new threshold, so it follows it. Lore of 130 against a threshold of 100
    // becomes 100, shown and true, and the next Update raises the level.
    m_lore = std::min(m_lore, m_threshold);
    m_shownLore = std::min(m_shownLore, m_lore);
    if (MalrekHealth* health = m_state->GetHealth())
        health->SetLevel(level);
}

void MalrekLore::SetLevelRestoring(int32_t level, float lore)
{
    level = ValidLevel(level);
    m_level = level;
    m_threshold = m_shownThreshold = ThresholdOf(level);
    // Negative lore counts back from the threshold.
    m_lore = m_shownLore = lore < 0.0f ? m_threshold : 0.0f;
    m_lore += lore;
    if (MalrekHealth* health = m_state->GetHealth())
        health->SetLevelRestoring(level);
}

void MalrekLore::QueueLoreOrbs(float from, float to, float total, Creature* victim)
{
    m_victim.Set(victim);
    const float lorePerOrb = ClassData().LorePerOrb();
    if (!(lorePerOrb > 0.0f))
        return;
    // In double and checked before it becomes a count: outside data may make it huge or not a number.
    const double x = double(total) / double(lorePerOrb);
    // Truncating the running totals loses no fraction between calls. With 100 lore at 10 an orb,
    // growing from 0 to 0.25 gives 2 orbs, to 0.55 gives 3 more, and to 1 the last 5.
    const double count = std::trunc(x * to) - std::trunc(x * from);
    if (!(count > 0.0))
        return;
    if (count > kMaxOrbsQueued)
        DebugPrint("MalrekLore::QueueLoreOrbs: %g lore orbs asked for; %d queued\n", count, kMaxOrbsQueued);
    for (int32_t i = int32_t(std::min(count, double(kMaxOrbsQueued))); i > 0; --i)
        SpawnLoreOrb();
}

void MalrekLore::SpawnLoreOrb()
{
    const char* name = ClassData().LoreOrbEffect();
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (!*name || !effects)
        return;
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromText(name));
    if (!type) {
        DebugPrint("MalrekLore::SpawnLoreOrb: no lore orb effect '%s'\n", name);
        return;
    }
    vyk::RefCountPtr<vyk::ParticleEffect> orb(type->CreateEffect());
    if (!orb)
        return;
    // A victim that is gone by now reads as null, and the orb then starts at the player.
    Creature* start = m_victim.Get() ? m_victim.Get() : m_creature.Get();
    if (start) {
        vyk::Matrix at;
        at.SetEulerTranslation(start->Rotation(), start->Position());
        orb->SetTransform(at);
    }
    auto* game = dynamic_cast<GameParticleEffect*>(orb.Get());
    vyk::ParticleType* particleType = orb->GetType();
    if (game && game->state && m_creature.Get() && particleType && particleType->effectAttrs) {
        // The orb goes to the player: the effect follows the player, or its particles are drawn there.
        if (particleType->effectAttrs->IsEnabled(EffectAttr::TrackCreature))
            game->state->trackHandle = m_creature->GetHandle();
        if (particleType->effectAttrs->IsEnabled(EffectAttr::AttractorTrackCreature))
            game->state->attractorHandle = m_creature->GetHandle();
    }
    // Feeding waits for the orb's end, so the orb plays on every frame whether it is seen or not.
    orb->SetSimOnDraw(false);
    // The orb is started before it is queued, because AbsorbFinishedOrb takes a front orb that is
    // not playing for a finished one.
    orb->Start();
    m_orbs.PushBack(orb);
}

int32_t MalrekLore::LevelAfterQueuedLore() const
{
    // Looks one level ahead at most: 75 lore and 3 queued orbs of 10 make 105, which passes a
    // shown threshold of 100 and gives the next level.
    const float coming = float(m_orbs.Count()) * ClassData().LorePerOrb() + m_lore;
    return coming >= m_shownThreshold && m_level < GetLevelCount() ? m_level + 1 : m_level;
}

int32_t MalrekLore::GetLevelCount() const
{
    return ClassData().LevelCount();
}

float MalrekLore::GetFinalThreshold() const
{
    return ClassData().LevelRow(GetLevelCount() - 1).loreThreshold;
}

vyk::ParticleEffect* MalrekLore::OldestOrb() const
{
    return m_orbs.IsEmpty() ? nullptr : m_orbs.Front().Get();
}

void MalrekLore::Update(float dt)
{
    const float rate = ClassData().LoreRiseRate();
    if (m_shownThreshold < m_threshold)
        m_shownThreshold = std::min(m_shownThreshold + dt * rate, m_threshold);
    if (m_shownLore < m_lore)
        m_shownLore = std::min(m_shownLore + dt * rate, m_lore);
    // The test runs after both shown values have moved, and absorption comes last, so an orb's
    // lore begins to show in the next Update.
    if (m_shownLore >= m_shownThreshold)
        RaiseLevel();
    AbsorbFinishedOrb();
}

void MalrekLore::RaiseLevel()
{
    const int32_t count = GetLevelCount();
    if (m_level < count) {
        const int32_t old = m_level++;
        // With 130 true and 100 shown lore at a threshold of 100, the new level starts with 30
        // true and 0 shown. Health is told after m_level has risen, since its LevelUp reads the
        // new level. The step onto the level count skips all this and pins the lore below.
        if (m_level < count) {
            // The rest carries over into the new level.
            m_lore -= m_shownThreshold;
            m_shownLore -= m_shownThreshold;
            m_threshold = ThresholdOf(old + 1);
            if (MalrekHealth* health = m_state->GetHealth())
                health->LevelUp();
            return;
        }
    }
    m_lore = m_shownLore = m_threshold;
}

void MalrekLore::AbsorbFinishedOrb()
{
    // Only the front orb is looked at, so one call adds one orb's lore at most, and a later orb
    // that ends first waits its turn.
    if (m_orbs.IsEmpty() || m_orbs.Front()->IsPlaying())
        return;
    m_orbs.PopFront();
    m_lore += ClassData().LorePerOrb();
}
