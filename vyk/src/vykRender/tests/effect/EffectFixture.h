#pragma once

// The effect fixture over the test database; it leaves no debug flags of effects behind.

#include "tests/support/EffectFilesFixture.h"
#include "vykRender/tests/effect/TestAttrs.h"
#include "vykSys/debug/DebugFlags.h"

#include <string>

namespace efftest {

inline vyk::Symbol S(const char* text)
{
    return vyk::Symbol::FromText(text);
}

class EffectFixture : public EffectFilesFixture<TestDatabase> {
protected:
    void TearDown() override
    {
        EffectFilesFixture::TearDown();
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugEffects, &empty);
    }
};

} // namespace efftest
