#pragma once

#include "tests/support/NeutralAnimationInst.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An animation instance with the runtime's side only: state machines bound to it, and a record of what
// the stream, the engine's functions and the machines' clip clocks asked of it. Its filter holder records
// the clip starts instead of installing managers. Like the runtime, a request detaches the instance from
// the stream its clip played.
class FakeAnimationInst : public NeutralAnimationInst<vyk::AnimMachineInstance> {
public:
    struct Request {
        int32_t machine;
        int32_t state;
        vyk::AnimOwner* owner;
    };
    // One call of a machine on the instance or its holder; machine is -1 where the call names none.
    struct Call {
        std::string what;
        int32_t machine = -1;
        float duration = 0.0f;

        bool operator==(const Call&) const = default;
    };
    static constexpr int32_t kMachines = 16;

    FakeAnimationInst() : m_holder(*this)
    {
        for (vyk::AnimStateMachine& machine : machines)
            machine.Bind(this);
    }

    void SetWorldMatrix(const vyk::Matrix* world) override { calls.push_back({world ? "world matrix" : "refresh"}); }
    int32_t RequestState(int32_t index, vyk::AnimOwner* owner, int32_t machine) override
    {
        requests.push_back({machine, index, owner});
        if (stream)
            stream->RemoveInstance(this);
        return 1;
    }
    void GetBonePivot(vyk::BoneKey key, vyk::Vec3* out) override
    {
        auto found = pivots.find(key);
        *out = found == pivots.end() ? vyk::Vec3{} : found->second;
    }

    vyk::AnimFilterHolder* GetFilterHolder() override { return &m_holder; }
    void MarkAttributeMaskStale() override { calls.push_back({"mask stale"}); }
    void SetCapturing(bool capturing) override { calls.push_back({capturing ? "capturing" : "captured"}); }
    bool IsCapturing() const override { return false; }
    vyk::AnimStateMachine* GetStateMachine(int32_t index) override
    {
        return index >= 0 && index < kMachines ? &machines[index] : nullptr;
    }
    vyk::Vec3* GetInverseScales() override { return &inverseScale; }
    const vyk::AnimMotion* GetMachineMotions() const override { return nullptr; }
    int32_t EnterMachineState(int32_t machine, const vyk::AnimStateDef*, void*) override
    {
        calls.push_back({"enter state", machine});
        return 1;
    }
    int32_t PlayMachineSequence(int32_t machine, const vyk::AnimSeq*, const vyk::AnimTransition*, void*) override
    {
        calls.push_back({"play sequence", machine});
        return 1;
    }
    void SetAttachment(uint32_t value) override { attachments.push_back(value); }
    void SetRootMotionMachine(int32_t machine) override { rootMotionMachine = machine; }

    // The machines' view of the attribute mask: the flag channel's word.
    void SetFlagChannelBit(uint32_t on) { attributeMask[kAttributeFlags] = on; }

    vyk::AnimStateMachine machines[kMachines];
    vyk::AnimStream* stream = nullptr;
    std::vector<Request> requests;
    std::vector<uint32_t> attachments;
    int32_t rootMotionMachine = -1;
    std::vector<Call> calls;
    std::map<uint32_t, vyk::Vec3> pivots;
    vyk::Vec3 inverseScale{1.0f, 1.0f, 1.0f};

private:
    // Records the clip operations of the machines on the instance's list.
    class RecordingHolder : public vyk::AnimFilterHolder {
    public:
        explicit RecordingHolder(FakeAnimationInst& owner) : vyk::AnimFilterHolder(nullptr, &owner), m_owner(owner) {}

        void StartMachineClip(vyk::AnimStateMachine* machine, float duration) override
        {
            m_owner.calls.push_back({"start clip", int32_t(machine - m_owner.machines), duration});
        }
        void RemoveMachine(vyk::AnimStateMachine* machine) override
        {
            m_owner.calls.push_back({"remove machine", int32_t(machine - m_owner.machines)});
        }
        void CaptureCurrentPose(vyk::AnimStateMachine*) override { m_owner.calls.push_back({"capture pose"}); }

    private:
        FakeAnimationInst& m_owner;
    };

    RecordingHolder m_holder;
};
