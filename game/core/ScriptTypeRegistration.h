#pragma once

#include <cstdint>
#include <span>

namespace vyk {
class NativeType;
class ScriptFactory;
}

// One entry of the game's script types: a native type or the factory of a script class, under the name
// it files itself by. Native types come first: type and class names share the script manager's table of
// names, so the order fixes the indexes they get when no package was read before.
struct ScriptTypeRow {
    const char* name;
    vyk::NativeType* (*makeType)();
    vyk::ScriptFactory* (*makeFactory)();
};

// The game's script types in registration order.
std::span<const ScriptTypeRow> GameScriptTypes();

// Hands a new one of each to the script manager (nothing without one).
void RegisterGameScriptTypes();
