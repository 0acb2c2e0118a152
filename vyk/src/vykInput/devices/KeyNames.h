#pragma once

#include <cstdint>

namespace vyk {

// The names of the keyboard's keys by key code (0 .. 255), as the controls page shows them and as
// bindings name them. A key without a name produces no input events and cannot be bound.
namespace KeyNames {
constexpr int32_t kKeyCount = 256;

// The lower-case name of the key; null for a code without one (or outside 0 .. 255).
const char* Name(int32_t keyCode);
} // namespace KeyNames

} // namespace vyk
