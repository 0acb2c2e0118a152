#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

// A conveyor belt ("conveyor"): while its script's "moving" is set, what stands on it is carried as on a
// platform at the script's "velocity", turned from the conveyor's own frame by its rotation.
class ConveyorBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "conveyor";
    static constexpr const char* kScriptClass = "conveyorscript";
    static constexpr const char* kMovingMember = "moving";
    static constexpr const char* kVelocityMember = "velocity";

    vyk::String Name() override;
    // A plain answer: the belt's step added to the rider's position; nothing while the belt stands.
    bool HandleGetPlatformMotion(GetPlatformMotionMsg& msg) override;

    // The belt's velocity in the world, units per second; zero while it stands or without a script.
    vyk::Vec3 BeltVelocity() const;
};
