#pragma once

// The falling fixture with what deaths and hits need besides: tuned death, rebirth and drowning times, a
// particle system whose effect types the test names, and a way to let the player's own fades run.

#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/behaviors/locomotion/FallingFixture.h"
#include "tests/support/TestEffects.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"

class HarmFixture : public FallingFixture {
protected:
    HarmFixture()
    {
        vyk::CreateParticleManager();
        vyk::ParticleManager::Instance()->SetDatabase(lines);
        dust = lines->MakeType();
        effects->AddType(vyk::Symbol::FromText("dust"), dust.Get());
        MakePlayer();
        MalrekTuning& tune = *State().Tune();
        tune.deathDustTime = 2.0f;
        tune.deathFadeEndTime = 2.2f;
        tune.deathScreenCutTime = 1.0f;
        tune.rebirthTint[0] = 0.5f;
        tune.rebirthTint[1] = 0.25f;
        tune.rebirthTint[2] = 1.0f;
        tune.rebirthSpread = 10.0f;
        tune.rebirthSpeedMin = 20.0f;
        tune.rebirthSpeedMax = 40.0f;
        tune.rebirthDuration = 1.0f;
        tune.rebirthTintStart = 0.5f;
        tune.rebirthScreenFadeTime = 0.75f;
        tune.drownTime = 2.0f;
        tune.drownCutTime = 0.5f;
    }
    ~HarmFixture() override
    {
        // The player's dust goes before the effect system.
        root.reset();
        effects->RemoveType(dust.Get());
        dust = nullptr;
        vyk::DestroyParticleManager();
    }

    // Enters b_death with a death record.
    void Die(int32_t kind, bool turnToDust)
    {
        auto* record = NewPlayerRecord<DeathInitData>(&State(), 0, kind, uint8_t(turnToDust ? 1 : 0));
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_death"), record);
        FreePlayerInitData(record);
    }
    // A frame of the game with the player creature's own frame state (its fades) advanced as well.
    void GameFrame(float dt = kFrame)
    {
        ++FrameNumber;
        vyk::ProcessMsg own(dt, 1.0f);
        player->HandleMsg(own);
        Frame(dt);
    }
    // Frames until the time has passed.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
            GameFrame();
    }
    float Health() { return root->Health()->Health(); }
    std::string Running() { return malrek::GetBehaviorName(Current()->Kind()).CText(); }

    vyktest::ScopedService<vyk::EffectManager> effects;
    vyk::LineDatabase* lines = new vyk::LineDatabase;
    vyk::RefCountPtr<vyk::ParticleType> dust;
};
