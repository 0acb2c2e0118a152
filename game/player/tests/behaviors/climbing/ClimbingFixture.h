#pragma once

// The falling fixture with what the climbing behaviours reach for: a ladder creature on the floor, its
// face a plane the probes meet up to its top, and the climb values of the tuning.

#include "game/player/behaviors/climbing/LadderBehaviors.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/behaviors/locomotion/FallingFixture.h"
#include "vykSys/math/MathUtil.h"

#include <string>

class ClimbingFixture : public FallingFixture {
protected:
    // The ladder stands here, its x axis turned back toward the player at the origin, its face this high.
    static constexpr vyk::Vec3 kLadderAt{40.0f, 0.0f, 0.0f};
    static constexpr float kLadderTop = 200.0f;

    ClimbingFixture()
    {
        record.stickThreshold = 0.5f;
        AddClass("ladder");
    }

    // The player at the place facing +x, with the climb values and a walk-off that falls, standing ready.
    void MakeClimber(vyk::Vec3 at = {})
    {
        move.walkOffGravity = -500.0f;
        move.walkOffSpeed = -40.0f;
        MakePlayer(at);
        MalrekTuning& tune = *State().Tune();
        tune.ladderTopProbeHeight = 60.0f;
        tune.ladderTopProbeReach = 40.0f;
        tune.ladderTopProbeRadius = 8.0f;
        tune.ladderBottomProbeFrom = 8.0f;
        tune.ladderBottomProbeTo = -8.0f;
        tune.ladderExitDelay = 0.5f;
    }
    // The ladder creature and its face, met by the probes of the player's mask.
    Creature* AddLadder(float top = kLadderTop)
    {
        ladder = SpawnAt("ladder", kLadderAt);
        ladder->SetRotation({0.0f, 0.0f, vyk::kPi});
        ladder->RebuildTransform();
        PlaneWorld::Plane face{kGroundPlane, {-1.0f, 0.0f, 0.0f}, kLadderAt};
        face.maxZ = top;
        face.owner = ladder;
        world->planes.push_back(face);
        return ladder;
    }
    // Something else than the ladder across the way up, from the height on.
    void AddOverhang(float from)
    {
        PlaneWorld::Plane wall{kGroundPlane, {-1.0f, 0.0f, 0.0f}, {kLadderAt.x - 1.0f, 0.0f, 0.0f}};
        wall.minZ = from;
        world->planes.push_back(wall);
    }
    // The player on the ladder (b_ladder entered as getting onto it would), its feet at the height.
    void OnLadder(float height)
    {
        player->SetPosition({kLadderAt.x - 17.0f, 0.0f, height});
        State().movementState = malrek::MalrekTopLevelBehavior::kInAir;
        malrek::LadderHold hold;
        hold.Set(ladder);
        auto* initData = NewPlayerRecord<malrek::LadderInitData>(
            &State(), 0, hold, malrek::LadderBaseBehavior::MountPoint(*ladder->GetTransform()));
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_ladder"), initData);
        FreePlayerInitData(initData);
    }
    std::string Now() { return malrek::GetBehaviorName(root->SubBehavior()->Kind()).CText(); }
    // Frames until the behaviour is no longer the named one, at most the count; the frames run.
    int32_t RunWhile(const char* behavior, int32_t count)
    {
        int32_t frames = 0;
        while (Is(behavior) && frames < count) {
            Frame();
            ++frames;
        }
        return frames;
    }

    Creature* ladder = nullptr;
};
