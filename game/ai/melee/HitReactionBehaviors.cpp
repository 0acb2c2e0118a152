/*
 * Plays a creature's reaction to being struck, from the flinch through a knockdown to getting up,
 * crawling or dying. A blow or missile reaches the hit behaviour, which picks an animation, takes
 * off the damage and reports the outcome in the message. Strong blows start a fall as its
 * sub-behaviour, and a badly hurt creature's fall starts a crawl in turn; a parent polls its child
 * in its own process step and finishes once the child has. They share the combat state's health
 * and death kind, where a dying creature keeps a sliver of health until its animation ends, and
 * the actor's current animation name, which the fall reads to learn how it landed.
 */
#include "game/ai/melee/HitReactionBehaviors.h"

#include "game/ai/melee/MeleeHelpers.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Random.h"

#include <cmath>
#include <cstring>

namespace {

// Blows of this strength and up knock the creature down.
constexpr int32_t kFallStrength = 3;
// A missile strikes as a small knockdown at the middle of the body, with the missile weapon class.
constexpr int32_t kMissileStrength = 3;
constexpr int32_t kMissileLocation = 4;
constexpr int32_t kMissileWeaponClass = 7;
// A blow of more damage than this is a hard one (it may make a badly hurt creature crawl).
constexpr float kHardHitDamage = 0.005f;
// The health a creature killed by a plain blow keeps until its reaction has played.
constexpr float kDyingHealth = 0.01f;
// The health a crawling creature kicked to death keeps until its kick reaction has played.
constexpr float kKickedDyingHealth = 0.1f;
// Floor for the random lying time: a large spread could otherwise make it zero or negative.
constexpr float kShortestLie = 0.1f;
// The interesting event of a creature hit, and how loud it is.
constexpr int32_t kHitEvent = 21;
constexpr float kHitLoudness = 0.5f;
// The answers a hit creature gives the attacker's awareness query.
constexpr int32_t kTypeAware = 2;
constexpr int32_t kAwarenessOfType = 2;
constexpr int32_t kHitAwareness = 4;
// The steering of a fall: face along an offset heading, turning toward it.
constexpr uint32_t kFallSteering = 0x40C;
// The words of the second tune block that hold the lying time and its spread.
constexpr int32_t kLieTimeWord = 168 / 4;
// Byte offsets divided by the four bytes of a float: 168 gives word 42 and 172 gives word 43.
constexpr int32_t kLieSpreadWord = 172 / 4;
// A quarter turn to either side, so a crawl heading stays within the half circle facing away from
// the target.
constexpr float kCrawlSpread = 1.5707963f;

// These two tables must cover the knockdown names ChooseReaction can build. A name in neither
// counts as no knockdown, and the fall then ends on its next step. The corkscrew belongs here
// because it is chosen for an attacker in front.
constexpr const char* kKnockdownsOnBack[] = {"knockdown_small_back", "knockdown_large_back", "knockdown_corkscrew"};
constexpr const char* kKnockdownsOnFront[] = {"knockdown_small_front", "knockdown_large_front"};

// Reads the block's first four bytes as an integer. A missing state or block reads as 0, so both
// flags built on it are then false.
int32_t FirstWord(const ActorStateData* state, int32_t block)
{
    const void* words = state ? state->tuneBlocks[block] : nullptr;
    int32_t value = 0;
    if (words)
        std::memcpy(&value, words, sizeof value);
    return value;
}

// A missing state or block reads as 0; a lying time and spread of 0 then become the shortest lie.
float BlockFloat(const ActorStateData* state, int32_t block, int32_t word)
{
    const auto* words = static_cast<const float*>(state ? state->tuneBlocks[block] : nullptr);
    return words ? words[word] : 0.0f;
}


// The creature's forward axis, horizontal.
vyk::Vec3 Forward(const Creature& creature)
{
    const float heading = creature.Rotation().z;
    return {std::cos(heading), std::sin(heading), 0.0f};
}

// Sign of the dot product with the forward axis, with height ignored. A point exactly to the side,
// or at the creature's own position, gives 0 and counts as behind.
bool InFront(const Creature& creature, const vyk::Vec3& point)
{
    const vyk::Vec3 to = point - creature.Position();
    const vyk::Vec3 forward = Forward(creature);
    return forward.x * to.x + forward.y * to.y > 0.0f;
}

} // namespace

const char* FallDownBehavior::DebugLabel() const
{
    switch (phase) {
    case kFalling:
        return "FALLDOWN(FALLING)";
    case kLying:
        return "FALLDOWN(LAYING)";
    default:
        return "FALLDOWN(STANDING)";
    }
}

const char* CrawlAwayBehavior::DebugLabel() const
{
    switch (phase) {
    case kPreparing:
        return "CRAWLAWAY(PREPARING)";
    case kCrawling:
        return "CRAWLAWAY(CRAWLING)";
    default:
        return "CRAWLAWAY(HIT_REACT)";
    }
}

bool TakesNoDamage(const ActorStateData* state)
{
    return FirstWord(state, 1) != 0;
}

bool IsChained(const ActorStateData* state)
{
    return FirstWord(state, 3) != 0;
}

float SharedRandomSigned()
{
    // 31 bits of the generator's value, as a fraction of 2^31, spread over [-1, 1).
    return float(double(vyk::GlobalRandom.Next() >> 1) * 0x1p-30 - 1.0);
}

// ---------------------------------------------------------------------------------------------------------
// combat_gethit

CombatGetHitBehavior::~CombatGetHitBehavior()
{
    // Undoes the ban on defending set in Init, however the reaction ended. The pointers are tested
    // because Init returns early when its setup fails.
    if (melee)
        melee->canDefend = true;
    Creature* creature = GetActorCreature();
    if (creature && combatState) {
        ContactDoneMsg done;
        done.holder = combatState->hitReactSound.attacker.Get();
        done.flag = fromTarget ? 1 : 0;
        creature->HandleMsg(done);
    }
}

vyk::String CombatGetHitBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void CombatGetHitBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    reacting = false;
    attackerInFront = true;
    dying = false;
    fromTarget = true;
    m_animMissing = false;
    // No attack is being reacted to until a blow or missile message fills this in; Init itself
    // starts no reaction animation.
    combatState->hitReactSound.attackId = -1;
    melee->canDefend = false;
    PlayCreatureSound(vyk::String::FromText(CreatureSound::kPain), true);
}

vyk::String CombatGetHitBehavior::ChooseReaction(int32_t strength, int32_t location, bool attackerInFront,
                                                 bool chained)
{
    if (chained)
        return vyk::String::FromText("gethit_chained");
    if (strength == 5)
        return vyk::String::FromText(attackerInFront ? "knockdown_corkscrew" : "knockdown_large_front");
    // A plain blow names the side struck; a knockdown the side the creature falls on.
    const bool plain = strength < kFallStrength;
    // For a plain blow the side is where the attacker stands; for a knockdown it is the opposite.
    // Attacker in front: strength 2 gives "front", strength 3 gives "back". Attacker behind:
    // strength 2 gives "back", strength 3 gives "front".
    const char* side = (plain == attackerInFront) ? "front" : "back";
    // Only flinches use the height. Strength 1 at location 5 from the front builds
    // "gethit_small_mid_front"; at location 2 it builds "gethit_small_high_front".
    const char* level = location >= 4 && location <= 6 ? "mid_" : "high_";
    vyk::String key;
    if (strength == 0 || strength == 1) {
        key = vyk::String::FromText("gethit_small_");
        key.AppendCText(level);
    } else if (strength == 2) {
        key = vyk::String::FromText("gethit_large_");
        key.AppendCText(level);
    } else if (strength == 3) {
        key = vyk::String::FromText("knockdown_small_");
    } else if (strength == 4) {
        key = vyk::String::FromText("knockdown_large_");
    }
    key.AppendCText(side);
    return key;
}

// Returns 2 for a creature that survives on its feet, 3 for one knocked down alive and 4 for one
// that is dying. The callers must fill in the attacker and attack id first, as both are read here.
int32_t CombatGetHitBehavior::React(float damage, int32_t strength, int32_t location)
{
    reacting = true;
    Creature* creature = GetActorCreature();
    Creature* attacker = combatState->hitReactSound.attacker.Get();
    // If the attacker no longer exists, the value from Init stands and the blow counts as coming
    // from the front.
    if (creature && attacker)
        attackerInFront = InFront(*creature, attacker->Position());
    MeleeCombatMessage("%s : ----------- attack #%d ouch ----------", CreatureNameOf(creature),
                       combatState->hitReactSound.attackId);

    const bool chained = IsChained(state);
    const vyk::String reaction = ChooseReaction(strength, location, attackerInFront, chained);
    // Must come before the fall is created: the fall's Init looks at the current animation name to
    // see whether a knockdown is playing.
    m_animMissing = !PlayAnimation(reaction.CText());

    InterestingEventMsg event;
    event.source = creature;
    event.reserved = state->creatureType;
    event.kind = kHitEvent;
    event.loudness = kHitLoudness;
    event.other = Target();
    vyk::BroadcastMsgToCreatures(event, creature);

    // An invulnerable creature still flinches or falls; it just loses no health.
    if (combatState->vulnerable)
        combatState->health -= damage;

    // A chained creature never falls, whatever the strength, so its death is settled here as for a
    // plain blow.
    if (strength < kFallStrength || chained) {
        if (combatState->health > 0.0f)
            return 2;
        combatState->deathKind = vyk::String::FromText(attackerInFront ? "death_topple" : "death_fall_to_knees");
        // Health goes to zero in HandleProcess when the animation ends. Dropping it to zero here
        // would show the creature as dead before its reaction had played.
        combatState->health = kDyingHealth;
        dying = true;
        return 4;
    }
    // The fall keeps a dying creature's sliver of health, so the outcome is read first.
    const int32_t result = combatState->health > 0.0f ? 3 : 4;
    FalldownInitData record(combatState);
    FillSubRecord(record);
    record.hardHit = damage > kHardHitDamage;
    ChangeSubBehavior(vyk::CreateBehaviorOf<FallDownBehavior>, &record);
    return result;
}

void CombatGetHitBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !combatState)
        return;
    // While a fall runs, it does the animating and this behaviour just waits. Advancing here as
    // well would move the animation twice in one step.
    if (vyk::Behavior* fall = SubBehavior()) {
        if (fall->IsFinished())
            Finish();
        return;
    }
    if (IsChained(state))
        AdvanceSteered(msg.dt);
    else
        AdvanceFacingTarget(msg.dt, !attackerInFront);
    // A missing animation counts as ended, so the reaction, and a pending death with it, can't
    // wait forever for an end flag.
    if (m_animMissing || (state->animFlags & ActorStateData::kAnimEnded)) {
        if (dying)
            combatState->health = 0.0f;
        Finish();
    }
}

bool CombatGetHitBehavior::HandleGetHit(GetHitMsg& msg)
{
    // One instance reacts to one blow: the flag is set in React and cleared only by Init. Later
    // messages are left unhandled here.
    if (reacting || !combatState)
        return false;
    HitReactSound& sound = combatState->hitReactSound;
    sound.attackId = combatState->lastAttack.attackId;
    sound.attacker.Set(msg.attacker);
    sound.weaponClass = msg.weaponType;
    fromTarget = true;
    const int32_t result = React(msg.damage, combatState->lastAttack.strength, combatState->lastAttack.param);
    msg.result = result;
    // Set only for a blow survived standing. Knockdowns and deaths clear it, and so does the end
    // of the attack.
    if (melee)
        melee->wasHit = result == 2;
    return true;
}

bool CombatGetHitBehavior::HandleMissileImpact(MissileImpactMsg& msg)
{
    if (reacting || !combatState)
        return false;
    HitReactSound& sound = combatState->hitReactSound;
    // A missile takes a fresh attack id and fixed strength and location instead of the last
    // announced attack's values, which belong to a melee blow.
    sound.attackId = NextAttackId();
    sound.attacker.Set(msg.source);
    sound.weaponClass = kMissileWeaponClass;
    // Remembered for the destructor, which passes it on in the contact-done message.
    fromTarget = msg.target == GetActorCreature();
    const int32_t result = React(msg.damage, kMissileStrength, kMissileLocation);
    if (melee)
        melee->wasHit = false;
    // Missile messages use their own result scale: React's 4 (dying) becomes 2, and its 2 or 3
    // (alive) becomes 1.
    msg.result = result == 4 ? 2 : 1;
    return true;
}

bool CombatGetHitBehavior::HandleAttackStopping(AttackStoppingMsg&)
{
    if (melee)
        melee->wasHit = false;
    return true;
}

bool CombatGetHitBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    // Answers just the creature that made the last attack; other askers get no answer from here.
    if (!combatState || !msg.asker || msg.asker != combatState->lastAttack.attacker)
        return false;
    CreatureTypeMsg type;
    // The creature is asked for its own type through a message; if it is gone, the message's
    // default type decides.
    if (Creature* creature = GetActorCreature())
        creature->HandleMsg(type);
    msg.awareness = type.type == kTypeAware ? kAwarenessOfType : kHitAwareness;
    return true;
}

bool GroundedBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = groundState;
    msg.reserved = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// falldown

bool FallDownBehavior::EndsOnBack(const vyk::String& knockdown)
{
    for (const char* each : kKnockdownsOnBack)
        if (knockdown == each)
            return true;
    return false;
}

bool FallDownBehavior::IsKnockdown(const vyk::String& name)
{
    if (EndsOnBack(name))
        return true;
    for (const char* each : kKnockdownsOnFront)
        if (name == each)
            return true;
    return false;
}

float FallDownBehavior::LieTime(float time, float spread, float v)
{
    // With time 2 and spread 0.5, v = -1 gives 1.5. With time 0.3 and spread 1, v = -0.9 gives
    // -0.6, which is raised to 0.1.
    const float lie = time + spread * v;
    return lie < kShortestLie ? kShortestLie : lie;
}

FallDownBehavior::~FallDownBehavior()
{
    // Pairs with RemoveAttacker in Init. The crawl runs inside the fall, so the creature stays off
    // the mob's attackers through that too.
    if (melee && melee->mob)
        melee->mob->AddAttacker(GetActorCreature());
}

vyk::String FallDownBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void FallDownBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    const bool hardHit = static_cast<const FalldownInitData*>(initData)->hardHit;
    phase = kFalling;
    crawl = false;
    dying = false;
    m_animMissing = false;
    // React has already taken off the damage, so zero or less here means this blow killed. That
    // test comes first, so a dying creature never crawls.
    if (combatState->health <= 0.0f) {
        dying = true;
        combatState->health = kDyingHealth;
    } else if (hardHit && combatState->maxHealth > 0.0f &&
               tune->Float(MeleeCombatTune::kCrawlHealthPercent) * 0.01f >
                   combatState->health / combatState->maxHealth) {
        // Reached when a hard hit leaves the health share below the tune's percentage: at 30
        // percent, 20 of 100 health gives 0.2 < 0.3 and crawls, while exactly 30 of 100 does not.
        // The test on maximum health prevents a division by zero.
        crawl = true;
    }
    Creature* creature = GetActorCreature();
    Creature* fought = Target();
    if (creature && fought) {
        const vyk::Vec3 to = fought->Position() - creature->Position();
        fallHeading = std::atan2(to.y, to.x);
        // A target behind gets the opposite heading, so the creature lines up with its back to the
        // target rather than spinning round in mid-fall. With the target at heading pi/2 behind
        // it, the creature turns to -pi/2.
        if (!InFront(*creature, fought->Position()))
            fallHeading = WrappedAngle(fallHeading + vyk::kPi);
    } else if (creature) {
        fallHeading = creature->Rotation().z;
    }
    // The reaction that started the fall may have been missing: the fall then ends on the next frame.
    m_animMissing = !IsKnockdown(state->animName);
    if (melee->mob)
        melee->mob->RemoveAttacker(creature);
}

bool FallDownBehavior::AnimEnded() const
{
    return m_animMissing || (state->animFlags & ActorStateData::kAnimEnded) != 0;
}

// Runs when the knockdown animation ends and picks one of three ways on: death, crawl or lying.
// The landing side must be read before another animation is played, since it comes from the
// current animation's name.
void FallDownBehavior::EndFall()
{
    Creature* creature = GetActorCreature();
    const bool known = IsKnockdown(state->animName);
    const bool onBack = EndsOnBack(state->animName);
    if (dying) {
        if (!known)
            DebugPrint("%s : trying to choose death state after unknown falldown state: %s\n",
                       CreatureNameOf(creature), state->animName.CText());
        combatState->health = 0.0f;
        combatState->deathKind = known ? vyk::String::FromText(onBack ? "death_writhing_on_back"
                                                                      : "death_twitching_on_front")
                                       : vyk::String();
        Finish();
        return;
    }
    if (crawl) {
        combatState->health = tune->Float(MeleeCombatTune::kCrawlHealth);
        // The phase stays kFalling during the crawl. HandleProcess looks for the sub-behaviour
        // before the phase, so the fall's own steps don't run again.
        StartSub(vyk::CreateBehaviorOf<CrawlAwayBehavior>);
        return;
    }
    if (!known)
        DebugPrint("%s : trying to choose laying state after unknown falldown state: %s\n", CreatureNameOf(creature),
                   state->animName.CText());
    const char* lie = known ? (onBack ? "lay_on_back" : "lay_on_front") : "";
    m_animMissing = !PlayAnimation(lie);
    phase = kLying;
    // The lying phase is ended by this timer, not by the animation, so a missing lying pose
    // doesn't shorten it.
    lieTimer = LieTime(BlockFloat(state, 1, kLieTimeWord), BlockFloat(state, 1, kLieSpreadWord), SharedRandomSigned());
}

void FallDownBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !combatState)
        return;
    if (vyk::Behavior* crawling = SubBehavior()) {
        if (crawling->IsFinished())
            Finish();
        return;
    }
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    const float dt = msg.dt;
    switch (phase) {
    case kFalling: {
        vyk::TargetTest& test = steering->test;
        test.Reset();
        test.flags = kFallSteering;
        test.facingYawOffset = WrappedAngle(fallHeading - creature->Rotation().z);
        // TurnStep is an angle per step, as the crawl uses it, while the test takes a rate. A step
        // of 0.1 at dt 0.05 becomes a rate of 2. A zero dt gives no turning instead of a division
        // by zero.
        test.turnRate = dt > 0.0f ? tune->TurnStep() / dt : 0.0f;
        UpdateAnimation(dt, &test, creature);
        if (AnimEnded())
            EndFall();
        break;
    }
    case kLying:
        UpdateAnimation(dt);
        lieTimer -= dt;
        if (lieTimer <= 0.0f) {
            // The lying pose's name must be read before the new animation replaces it. Anything
            // but "lay_on_front" gets up off the back.
            m_animMissing = !PlayAnimation(state->animName == "lay_on_front" ? "get_up_off_front" : "get_up_off_back");
            phase = kGettingUp;
            // Defence returns as soon as the creature starts to rise, the same moment this fall
            // stops absorbing blows.
            melee->canDefend = true;
        }
        break;
    default:
        UpdateAnimation(dt);
        if (AnimEnded())
            Finish();
        break;
    }
}

bool FallDownBehavior::HandleGetHit(GetHitMsg&)
{
    // Blows on a falling or lying creature are swallowed: handled, with no damage taken and no
    // result written. Once it is getting up they are left unhandled here.
    return phase != kGettingUp;
}

bool FallDownBehavior::HandleMissileImpact(MissileImpactMsg&)
{
    return phase != kGettingUp;
}

// ---------------------------------------------------------------------------------------------------------
// crawlaway

vyk::String CrawlAwayBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void CrawlAwayBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    phase = kPreparing;
    crawlClock = 0.0f;
    dying = false;
    Creature* creature = GetActorCreature();
    Creature* fought = Target();
    float away = creature ? creature->Rotation().z : 0.0f;
    if (creature && fought) {
        const vyk::Vec3 from = creature->Position() - fought->Position();
        away = std::atan2(from.y, from.x);
    }
    // With the creature at (10, 0) and its target at (4, 0), away is 0; a random 0.5 then gives a
    // heading of about 0.785, an eighth of a turn off the straight line.
    crawlHeading = WrappedAngle(away + SharedRandomSigned() * kCrawlSpread);
    m_animMissing = !PlayAnimation("crawl");
}

void CrawlAwayBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !combatState)
        return;
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    // The clock runs in all phases, so time spent reacting to kicks counts toward the crawl's
    // limit.
    crawlClock += msg.dt;
    UpdateAnimation(msg.dt);
    if (phase == kCrawling) {
        // Turns the shorter way by at most one TurnStep a frame. The heading is held still while
        // preparing and while reacting to a kick.
        float turn = WrappedAngle(crawlHeading - creature->Rotation().z);
        vyk::ClampFloatAbs(&turn, tune->TurnStep());
        vyk::Vec3 rotation = creature->Rotation();
        rotation.z = WrappedAngle(rotation.z + turn);
        creature->SetRotation(rotation);
    }
    if (!m_animMissing && !(state->animFlags & ActorStateData::kAnimEnded))
        return;
    // Tested only once an animation has ended or is missing, so death may come later than the
    // limit: with a limit of 8 and animations ending at 7.5 and 10, the creature dies at 10.
    if (crawlClock >= tune->Float(MeleeCombatTune::kCrawlTime)) {
        combatState->health = 0.0f;
        combatState->deathKind = vyk::String::FromText("death_during_crawl");
        Finish();
        return;
    }
    if (phase == kPreparing) {
        phase = kCrawling;
    } else if (phase == kHitReact) {
        if (dying) {
            dying = false;
            combatState->health = 0.0f;
            combatState->deathKind = vyk::String::FromText("death_during_crawl");
        }
        m_animMissing = !PlayAnimation("crawl");
        phase = kCrawling;
    }
}

bool CrawlAwayBehavior::HandleGetHit(GetHitMsg& msg)
{
    // A kick during the reaction to an earlier one is swallowed, with no damage and no restart of
    // the animation.
    if (phase == kHitReact || !combatState)
        return true;
    if (combatState->vulnerable)
        combatState->health -= msg.damage;
    if (combatState->health <= 0.0f) {
        msg.result = 4;
        dying = true;
        // The result already reports the death, but health stays above zero until the kick
        // reaction ends and HandleProcess clears it.
        combatState->health = kKickedDyingHealth;
    } else {
        msg.result = 2;
    }
    phase = kHitReact;
    m_animMissing = !PlayAnimation("crawl_hit_react");
    MeleeCombatMessage("%s ----------------- kicked ------------------", CreatureNameOf(GetActorCreature()));
    return true;
}

bool CrawlAwayBehavior::HandleMissileImpact(MissileImpactMsg&)
{
    // Missiles are taken as handled without effect: health, phase and the message's result stay as
    // they were.
    return true;
}
