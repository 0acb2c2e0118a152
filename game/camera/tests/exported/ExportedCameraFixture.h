#pragma once

// Exported cameras on creatures made in code: a camera creature whose animation is a stand-in with
// named states of a given length, whose root moves one unit along x per second played, and listeners
// that write down what they hear.

#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/ExportedCameraInstance.h"
#include "tests/support/CreatureServices.h"
#include "tests/support/NeutralAnimationInst.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

#include <map>
#include <string>
#include <vector>

namespace exportedtest {

// The x of a matrix's translation: how far along x a camera stands.
inline float X(const vyk::Matrix& m)
{
    vyk::Vec3 t;
    m.GetTranslation(&t);
    return t.x;
}

// States by name with their lengths in seconds; machine 0 plays the requested one from its start.
class ShotAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    int32_t FindState(const vyk::Symbol& name) override
    {
        auto found = states.find(name.CText());
        return found == states.end() ? -2 : found->second.index;
    }
    const char* GetStateName(int32_t) override { return current.c_str(); }
    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t) override { return Enter(index); }
    int32_t RequestStateQuiet(int32_t index, vyk::AnimOwner*, int32_t) override { return Enter(index); }
    int32_t RequestHandle(vyk::ExternalAnim* handle, vyk::AnimOwner*, int32_t) override { return EnterHandle(handle); }
    int32_t RequestHandleQuiet(vyk::ExternalAnim* handle, vyk::AnimOwner*, int32_t) override
    {
        return EnterHandle(handle);
    }
    uint32_t Advance(float& dt, vyk::AnimMotion*, vyk::AnimOwner*) override
    {
        played += dt;
        if (played < length) {
            dt = 0.0f;
            return 0;
        }
        dt = played - length;
        played = length;
        return 4;
    }
    void GetBoneTransform(vyk::BoneKey, vyk::Vec3* translation, vyk::Vec3* rotation, vyk::Vec3* scale) override
    {
        translation->Set(played, 0.0f, 0.0f);
        rotation->Zero();
        scale->Set(1.0f, 1.0f, 1.0f);
    }

    struct State {
        int32_t index;
        float length;
    };
    std::map<std::string, State> states;
    std::string current;
    float length = 0.0f;
    float played = 0.0f;
    // The length of the external animation's state; a handle is refused while it is negative.
    float externalLength = -1.0f;

private:
    int32_t Enter(int32_t index)
    {
        for (const auto& [name, state] : states)
            if (state.index == index) {
                current = name;
                length = state.length;
                played = 0.0f;
                return 1;
            }
        return 0;
    }
    int32_t EnterHandle(vyk::ExternalAnim* handle)
    {
        const bool taken = externalLength >= 0.0f;
        if (taken) {
            current = "external";
            length = externalLength;
            played = 0.0f;
        }
        handle->ReleaseRef();
        return taken ? 1 : 0;
    }
};

class ShotSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new ShotAnimation; }
    ShotAnimation* made = nullptr;
};

// Writes one line per notification: "started name", "ended name", "stopped name", "checkpoint name data".
class RecordingListener final : public ExportedCameraListener {
public:
    void Started(ExportedCamera* camera) override { heard.push_back("started " + Name(camera)); }
    void Ended(ExportedCamera* camera) override { heard.push_back("ended " + Name(camera)); }
    void Stopped(ExportedCamera* camera) override { heard.push_back("stopped " + Name(camera)); }
    void Checkpoint(ExportedCamera* camera, const vyk::String& checkpoint) override
    {
        heard.push_back("checkpoint " + Name(camera) + " " + checkpoint.CText());
    }
    static std::string Name(ExportedCamera* camera) { return camera->GetCameraName().CText(); }

    std::vector<std::string> heard;
};

class ExportedCameraFixture : public vyktest::CreatureServices {
public:
    // The cameras go before their listener and the animations' source.
    ~ExportedCameraFixture() { tick->ClearAllCreatures(); }

    // A creature, animated by a fresh stand-in when asked.
    Creature* Make(const char* name, bool animated, const vyk::Vec3& position = {})
    {
        const vyk::String text = vyk::String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.position = &position;
        source = ShotSource();
        info.animation = animated ? &source : nullptr;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // An exported camera on a new camera creature; its animation's states "default" (2 s) and "swoop"
    // (1 s) when animated.
    ExportedCamera* MakeCamera(const char* name, bool animated)
    {
        Creature* creature = Make(name, animated);
        animation = source.made;
        if (animation)
            animation->states = {{"default", {0, 2.0f}}, {"swoop", {1, 1.0f}}};
        auto* camera =
            static_cast<ExportedCamera*>(vyk::CreateBehavior(creature, CreateExportedCamera, nullptr, nullptr));
        camera->AddListener(&listener);
        return camera;
    }

    ShotSource source;
    ShotAnimation* animation = nullptr;
    RecordingListener listener;
};

} // namespace exportedtest
