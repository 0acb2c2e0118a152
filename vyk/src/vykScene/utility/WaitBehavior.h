#pragma once

#include "vykScene/behavior/CreatureBehavior.h"

namespace vyk {

// Waits out a time: the init record is the float seconds; finishes on the frame that uses them up.
class WaitBehavior final : public CreatureBehavior {
public:
    String Name() override;
    // Without a record there is nothing to wait for.
    void Init(const void* initData) override;
    void HandleProcess(ProcessMsg& msg) override;

    float Remaining() const { return m_remaining; }

private:
    float m_remaining = 0.0f;
};

// Finishes on the first ProcessMsg it sees.
class WaitOneFrameBehavior final : public CreatureBehavior {
public:
    String Name() override;
    void Init(const void*) override {}
    void HandleProcess(ProcessMsg& msg) override;
};

} // namespace vyk
