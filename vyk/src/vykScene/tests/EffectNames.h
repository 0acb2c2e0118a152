#pragma once

#include "tests/support/CountingNativeType.h"
#include "vykRender/effect/EffectType.h"
#include "vykSys/text/Symbol.h"

#include <string>

namespace vyktest {

// A native script type whose values name the effects "fx<number>", as a class script's effect members do.
class EffectNameType final : public CountingNativeType {
public:
    explicit EffectNameType(const char* name) : CountingNativeType(name) {}
    vyk::Symbol ValueName(vyk::ScriptWord value) const override
    {
        return vyk::Symbol::FromText(("fx" + std::to_string(NumberOf(value))).c_str());
    }
};

// An effect type that makes no effects: registered under a name, it lets a script's effect be found.
class NamedEffectType final : public vyk::EffectType {
public:
    const vyk::Symbol& GetKind() const override { return name; }
    vyk::ParticleEffect* CreateEffect() override { return nullptr; }
};

} // namespace vyktest
