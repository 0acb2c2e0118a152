#pragma once

#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

namespace vyktest {

// The groups "Debug Timing" and "Debug Common" registered on an option store of the test's own; both
// groups are emptied and the previous store comes back when the scope ends.
class DebugFlagsOn {
public:
    DebugFlagsOn() : m_previous(Args::SetStore(&m_store)) { RegisterCommonDebugFlags(nullptr); }
    ~DebugFlagsOn()
    {
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugCommon, &empty);
        DebugFlags::Register(kDebugTiming, &empty);
        Args::SetStore(m_previous);
    }
    DebugFlagsOn(const DebugFlagsOn&) = delete;
    DebugFlagsOn& operator=(const DebugFlagsOn&) = delete;

private:
    vyk::MemoryOptionStore m_store;
    vyk::OptionStore* m_previous;
};

} // namespace vyktest
