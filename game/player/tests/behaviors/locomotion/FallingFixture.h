#pragma once

// The locomotion fixture with what falls and landings tell the world: a creature that keeps the interesting
// events and screen cuts it hears, and a camera link that keeps the setups and resumes it is asked for.

#include "game/messages/ZR2Msg.h"
#include "game/player/behaviors/locomotion/LandBehavior.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/tests/behaviors/locomotion/LocomotionFixture.h"

#include <string>
#include <vector>

class FallListener final : public ZR2CreatureBehavior {
public:
    struct Cut {
        std::vector<float> durations;
        std::vector<vyk::Vec4> colours;
        uint8_t flag;
    };
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        events.push_back(msg.kind);
        return true;
    }
    bool HandleStartScreenCut(vyk::StartScreenCutMsg& msg) override
    {
        cuts.push_back({{msg.durations.begin(), msg.durations.end()}, {msg.colours.begin(), msg.colours.end()}, msg.flag});
        return true;
    }

    static inline std::vector<int32_t> events;
    static inline std::vector<Cut> cuts;
};

class FallCameraLog final : public SingleViewCameraLink {
public:
    void SelectCameraSetup(const char* name) override { setups.push_back(name); }
    void ResumeFollow() override { ++resumes; }

    std::vector<std::string> setups;
    int32_t resumes = 0;
};

class FallingFixture : public LocomotionFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    FallingFixture()
    {
        FallListener::events.clear();
        FallListener::cuts.clear();
        PlayerCameraLink::Set(&camera);
        behaviors->Register("listener", vyk::CreateBehaviorOf<FallListener>);
        new CreatureFactory(vyk::String::FromText("listener"), nullptr, nullptr, vyk::String::FromText("listener"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        SpawnAt("listener", {500.0f, 0.0f, 0.0f});
    }
    ~FallingFixture() override { PlayerCameraLink::Set(nullptr); }

    // The player in the air at the height, moving at the velocity, after a jump or not, changed to the named
    // behaviour.
    void Airborne(const char* behavior, float height, vyk::Vec3 velocity, bool jumped)
    {
        if (!player)
            MakePlayer({0.0f, 0.0f, height});
        player->SetPosition({0.0f, 0.0f, height});
        State().movementState = malrek::MalrekTopLevelBehavior::kInAir;
        root->motion.velocity = velocity;
        if (jumped)
            State().flags |= malrek::MalrekState::JumpStarted;
        Become(behavior);
    }
    // Enters b_land with a landing record.
    void Land(int32_t landingKind, bool checkRun)
    {
        auto* record =
            NewPlayerRecord<malrek::LandingRecord>(&State(), 0, landingKind, uint8_t(checkRun ? 1 : 0));
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_land"), record);
        FreePlayerInitData(record);
    }
    PlayerBehavior* Current() { return static_cast<PlayerBehavior*>(root->SubBehavior()); }
    // The b_ name of the replacement the current behaviour asked for; empty for none.
    std::string Pending()
    {
        PlayerBehavior* next = Current()->Replacement();
        return next ? malrek::GetBehaviorName(next->Kind()).CText() : "";
    }

    FallCameraLog camera;
};
