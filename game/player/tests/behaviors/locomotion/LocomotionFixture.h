#pragma once

// The player's root behaviour over a floor plane, its creature animated by a recording animation instance,
// its input a set of channels the test moves: the ground for the locomotion behaviours' tests. Frames run
// through the root as the game runs them, so the root's slicing, Integrate and its ground probe take part.

#include "game/player/classdata/MalrekMoveTune.h"
#include "game/player/tests/root/SurroundingsFixture.h"
#include "tests/support/FakeInput.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykAnim/lookup/AnimTables.h"

#include <map>
#include <utility>
#include <vector>

// An animation instance that keeps what the player behaviours ask of it and plays each machine-0 state as
// a clip of the test's choosing: a root velocity in the creature's own frame and, for a clip that ends, its
// length, after which it reports its sequence done and the state finished (bits 2 and 4) and stands still.
class RecordingAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    static constexpr uint32_t kSequenceDone = 2;
    static constexpr uint32_t kStateFinished = 4;

    struct Clip {
        vyk::Vec3 velocity;
        // 0: loops for ever.
        float length = 0.0f;
    };
    struct Request {
        int32_t state;
        int32_t machine;
        bool operator==(const Request&) const = default;
    };
    struct Setting {
        int32_t machine;
        int32_t index;
        float value;
    };

    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t machine) override
    {
        requests.push_back({index, machine});
        if (machine == 0) {
            state = index;
            elapsed = 0.0f;
        }
        return 1;
    }
    uint32_t Advance(float& dt, vyk::AnimMotion* motion, vyk::AnimOwner*) override
    {
        const auto found = clips.find(state);
        const Clip clip = found != clips.end() ? found->second : Clip{};
        float used = dt;
        if (clip.length > 0.0f) {
            const float left = clip.length - elapsed;
            used = left < dt ? (left > 0.0f ? left : 0.0f) : dt;
        }
        elapsed += used;
        // An advance past the clip's end moves nothing and leaves the motion of the advance that ended it.
        if (motion && used > 0.0f)
            motion->translation = clip.velocity * used;
        // A finished clip leaves the frame's time to whoever comes next; it was the sequence's last.
        const bool finished = clip.length > 0.0f && elapsed >= clip.length;
        dt = finished ? dt - used : 0.0f;
        return finished ? kSequenceDone | kStateFinished : 0u;
    }
    bool SetBlendWeight(int32_t machine, int32_t index, float weight) override
    {
        blendWeights.push_back({machine, index, weight});
        return true;
    }
    bool SetFuncInputValue(int32_t machine, int32_t input, float value) override
    {
        funcInputs.push_back({machine, input, value});
        inputValues[{machine, input}] = value;
        return true;
    }
    bool GetFuncInputValue(int32_t machine, int32_t input, float* out) override
    {
        const auto found = inputValues.find({machine, input});
        if (found == inputValues.end())
            return false;
        *out = found->second;
        return true;
    }
    void GetSkinnedPoints(vyk::Array<vyk::Vec3>* out) override
    {
        out->Clear();
        for (const vyk::Vec3& point : skinnedPoints)
            out->Add(point);
    }
    bool SetControllerRotation(int32_t machine, int32_t controller, const vyk::Vec3& rotation) override
    {
        controllerRotations.push_back({{machine, controller}, rotation});
        return true;
    }

    std::map<int32_t, Clip> clips;
    int32_t state = -1;
    float elapsed = 0.0f;
    std::vector<Request> requests;
    std::vector<Setting> blendWeights;
    std::vector<Setting> funcInputs;
    std::map<std::pair<int32_t, int32_t>, float> inputValues;
    std::vector<std::pair<std::pair<int32_t, int32_t>, vyk::Vec3>> controllerRotations;
    // The world positions it reports for the model's skinned points.
    std::vector<vyk::Vec3> skinnedPoints;
};

class RecordingAnimationSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override
    {
        made = new RecordingAnimation;
        return made;
    }
    RecordingAnimation* made = nullptr;
};

class LocomotionFixture : public SurroundingsFixture {
protected:
    // The analog channels of the left stick and the jump button's channel.
    static constexpr int32_t kStickX = 0;
    static constexpr int32_t kStickY = 1;
    static constexpr int32_t kJumpButton = malrek::MalrekBehavior::kJumpButton;

    LocomotionFixture()
    {
        vyk::RenderDevice::SetInstance(&device);
        std::memset(&move, 0, sizeof move);
        AddFloor(0.0f);
    }
    ~LocomotionFixture() override
    {
        root.reset();
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // The player at the position with the recording animation, its root made on the image of the records
    // (the locomotion record included), standing ready.
    void MakePlayer(vyk::Vec3 at = {})
    {
        afterEnvironment.assign(sizeof(MalrekHandlerTune) + sizeof move, 0);
        std::memcpy(afterEnvironment.data() + sizeof(MalrekHandlerTune), &move, sizeof move);
        CreatureCreateInfo info;
        info.position = &at;
        info.animation = &source;
        player = ::new (vyk::AllocKind::Creature) Creature(info);
        animation = source.made;
        MakeOn(player);
        root->State().input = &input;
    }
    // One frame of the game's: the root's pass, the behaviours over the frame's time, the end of the tick.
    void Frame(float dt = 1.0f / 60.0f)
    {
        vyk::ProcessMsg msg(dt, 1.0f);
        root->DispatchMsg(msg);
        EndOfTick(dt);
    }
    void Stick(float x, float y)
    {
        input.analog[kStickX] = x;
        input.analog[kStickY] = y;
    }
    void HoldJump(bool held) { input.digital[kJumpButton] = held ? vyk::DigitalDown : vyk::DigitalUp; }
    void PressJump() { input.digital[kJumpButton] = vyk::DigitalDown | vyk::DigitalPressed; }

    vyk::RecordingRenderDevice device;
    RecordingAnimationSource source;
    RecordingAnimation* animation = nullptr;
    FakeChannelSource input;
    // Follows the handlers' record, which is left empty.
    MalrekMoveTune move;
};
