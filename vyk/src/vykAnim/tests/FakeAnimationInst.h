#pragma once

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An animation instance with the runtime's side only: state machines bound to it, and a record of what
// the stream, the engine's functions and the machines' clip clocks asked of it. It is its own filter
// holder. Like the runtime, a request detaches the instance from the stream its clip played.
class FakeAnimationInst : public vyk::AnimMachineInstance, public vyk::AnimClipHolder {
public:
    struct Request {
        int32_t machine;
        int32_t state;
        int32_t flags;
    };
    // One call of a machine on the instance or its holder; machine is -1 where the call names none.
    struct Call {
        std::string what;
        int32_t machine = -1;
        float duration = 0.0f;

        bool operator==(const Call&) const = default;
    };
    static constexpr int32_t kMachines = 16;

    FakeAnimationInst()
    {
        for (vyk::AnimStateMachine& machine : machines)
            machine.Bind(this);
    }

    bool HasSource() const override { return false; }
    bool HasOffsetData() const override { return false; }
    bool GetTextureOffset(uint32_t, vyk::Vec3*) override { return false; }
    void SetWorldMatrix(const vyk::Matrix* world) override { calls.push_back({world ? "world matrix" : "refresh"}); }
    void GetBoneMatrix(uint32_t, vyk::Matrix*) override {}

    vyk::AnimStateMachine* GetStateMachine(int32_t index) override
    {
        return index >= 0 && index < kMachines ? &machines[index] : nullptr;
    }
    void RequestState(int32_t machine, int32_t state, int32_t flags) override
    {
        requests.push_back({machine, state, flags});
        if (stream)
            stream->RemoveInstance(this);
    }
    void SetAttachment(uint32_t value) override { attachments.push_back(value); }
    void SetRootMotionMachine(int32_t machine) override { rootMotionMachine = machine; }

    vyk::AnimClipHolder* GetFilterHolder() override { return this; }
    void MarkAttributeMaskStale() override { calls.push_back({"mask stale"}); }
    void SetCapturing(bool capturing) override { calls.push_back({capturing ? "capturing" : "captured"}); }
    const vyk::ChannelClassMasks& GetAttributeMask() const override { return attributeMask; }
    void GetBonePivot(uint32_t key, vyk::Vec3* out) override
    {
        auto found = pivots.find(key);
        *out = found == pivots.end() ? vyk::Vec3{} : found->second;
    }

    void CaptureCurrentPose() override { calls.push_back({"capture pose"}); }
    void StartMachineClip(vyk::AnimStateMachine* machine, float duration) override
    {
        calls.push_back({"start clip", int32_t(machine - machines), duration});
    }

    vyk::AnimStateMachine machines[kMachines];
    vyk::AnimStream* stream = nullptr;
    std::vector<Request> requests;
    std::vector<uint32_t> attachments;
    int32_t rootMotionMachine = -1;
    std::vector<Call> calls;
    vyk::ChannelClassMasks attributeMask{};
    std::map<uint32_t, vyk::Vec3> pivots;
};
