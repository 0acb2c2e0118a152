#pragma once

#include "game/ai/combat/MeleeCombatBase.h"

#include <cstdint>

// The state codes a reacting creature answers CreatureStateMsg with.
constexpr int32_t kLyingOnGroundState = 18;
constexpr int32_t kCrawlingState = 20;

// "combat_gethit": one hit reaction of a fighting creature that was not defending. It takes the damage,
// plays the reaction picked by the blow's strength, where it landed and the attacker's side, and tells
// the attacker the outcome: 2 a reaction, 3 knocked down (the fall runs as its sub-behaviour), 4 killed.
// A creature killed by a plain blow keeps a sliver of health until its reaction has played out.
class CombatGetHitBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "combat_gethit";

    ~CombatGetHitBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleMissileImpact(MissileImpactMsg& msg) override;
    bool HandleAttackStopping(AttackStoppingMsg& msg) override;
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;

    // Takes the blow (damage, strength, hit location 1-7) and plays its reaction; 2, 3 or 4.
    int32_t React(float damage, int32_t strength, int32_t location);
    // The reaction animation of a blow of the strength at the location, the attacker in front or behind.
    static vyk::String ChooseReaction(int32_t strength, int32_t location, bool attackerInFront, bool chained);

    bool reacting = false;
    bool attackerInFront = true;
    bool dying = false;
    bool fromTarget = true;

protected:
    const char* DebugLabel() const override { return "GETHIT"; }

private:
    // The reaction animation was missing: its phase ends on the next frame.
    bool m_animMissing = false;
};

// A melee behaviour of a creature brought to the ground: asked its state, it answers the one it was made
// with.
class GroundedBehavior : public MeleeCombatBaseBehavior {
public:
    explicit GroundedBehavior(int32_t groundState) : groundState(groundState) {}
    bool HandleCreatureState(CreatureStateMsg& msg) override;

private:
    int32_t groundState;
};

// "falldown": a knocked-down creature falls (steered toward where it was struck from), then lies for the
// tune's time and gets up, dies on the ground when the blow killed it, or crawls away when a hard blow left
// it below the tune's crawl share of its health. Hits are swallowed until it is getting up.
class FallDownBehavior : public GroundedBehavior {
public:
    static constexpr const char* kBehaviorName = "falldown";
    enum Phase : int32_t { kFalling = 0, kLying = 1, kGettingUp = 2 };

    FallDownBehavior() : GroundedBehavior(kLyingOnGroundState) {}
    ~FallDownBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleMissileImpact(MissileImpactMsg& msg) override;

    // Whether the knockdown animation leaves the creature on its back.
    static bool EndsOnBack(const vyk::String& knockdown);
    // Whether the animation is one of the five knockdowns.
    static bool IsKnockdown(const vyk::String& name);
    // The lying time before getting up: the tune's time and spread with v in [-1, 1), never below 0.1.
    static float LieTime(float time, float spread, float v);

    int32_t phase = kFalling;
    bool crawl = false;
    bool dying = false;
    float fallHeading = 0.0f;
    float lieTimer = 0.0f;

protected:
    const char* DebugLabel() const override;

private:
    void EndFall();
    bool AnimEnded() const;
    bool m_animMissing = false;
};

// "crawlaway": a badly hurt creature crawls away from its target on a heading spread by up to a quarter
// turn either way, until its crawl time is over and it dies. Kicks while crawling hurt it; one that takes
// its last health lets it crawl on with none.
class CrawlAwayBehavior : public GroundedBehavior {
public:
    static constexpr const char* kBehaviorName = "crawlaway";
    enum Phase : int32_t { kPreparing = 0, kCrawling = 1, kHitReact = 2 };

    CrawlAwayBehavior() : GroundedBehavior(kCrawlingState) {}
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleMissileImpact(MissileImpactMsg& msg) override;

    int32_t phase = kPreparing;
    float crawlClock = 0.0f;
    float crawlHeading = 0.0f;
    bool dying = false;

protected:
    const char* DebugLabel() const override;

private:
    bool m_animMissing = false;
};

// The creature's reaction tune words: whether it takes no damage at all (the first word of the second tune
// block) and whether it is chained (the first word of the fourth); false without the block.
bool TakesNoDamage(const ActorStateData* state);
bool IsChained(const ActorStateData* state);
// A uniform value in [-1, 1) from the engine's shared generator.
float SharedRandomSigned();
