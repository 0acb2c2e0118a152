#pragma once

#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <cstdint>
#include <vector>

// An animation instance with the runtime's side only: state machines the test sets up, and a record of
// what the stream and the engine's functions asked of it. Like the runtime, a request detaches the
// instance from the stream its clip played.
class FakeAnimationInst : public vyk::AnimationInst {
public:
    struct Request {
        int32_t machine;
        int32_t state;
        int32_t flags;
    };
    static constexpr int32_t kMachines = 16;

    FakeAnimationInst()
    {
        for (vyk::AnimStateMachine& machine : machines)
            machine.instance = this;
    }

    bool HasSource() const override { return false; }
    bool HasOffsetData() const override { return false; }
    bool GetTextureOffset(uint32_t, vyk::Vec3*) override { return false; }
    void SetWorldMatrix(const vyk::Matrix*) override {}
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

    vyk::AnimStateMachine machines[kMachines];
    vyk::AnimStream* stream = nullptr;
    std::vector<Request> requests;
    std::vector<uint32_t> attachments;
    int32_t rootMotionMachine = -1;
};
