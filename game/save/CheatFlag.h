#pragma once

#include <cstdint>

// The global cheat flag, 0 or 1: the front end's cheat sequence sets it, a saved game captures it and a
// restored one brings it back. It lasts for the process.
uint8_t& CheatFlag();
