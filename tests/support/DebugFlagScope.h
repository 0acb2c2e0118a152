#pragma once

#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

namespace vyktest {

// The groups "Debug Timing" and "Debug Common" registered on an option store of the test's own; both
// groups are emptied and the previous store comes back when the scope ends.
class DebugFlagScope {
public:
    DebugFlagScope() : m_previous(Args::SetStore(&m_store)) { RegisterCommonDebugFlags(nullptr); }
    ~DebugFlagScope()
    {
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugCommon, &empty);
        DebugFlags::Register(kDebugTiming, &empty);
        Args::SetStore(m_previous);
    }
    DebugFlagScope(const DebugFlagScope&) = delete;
    DebugFlagScope& operator=(const DebugFlagScope&) = delete;

private:
    vyk::MemoryOptionStore m_store;
    vyk::OptionStore* m_previous;
};

} // namespace vyktest
