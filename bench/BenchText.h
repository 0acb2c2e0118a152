#pragma once

// Sample texts and name sets shared by the string benchmarks and their standard-library peers.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline std::string Sample(int64_t length)
{
    std::string text;
    for (int64_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// Two sets of 4096 names: "creature_%d_attack", which differ only in their digits, and pairs of
// common words, which differ all along.
inline std::vector<std::string> Names(int64_t set)
{
    static const char* const kWords[] = {
        "arm",   "leg",    "head",   "torso", "sword", "shield", "bow",    "arrow", "door",  "gate",  "lever",
        "chest", "torch",  "lamp",   "rope",  "ladder", "wolf",  "bat",    "rat",   "spider", "ghoul", "zombie",
        "priest", "knight", "guard", "archer", "mage",  "thief", "king",   "queen", "lord",  "lady",  "stone",
        "iron",  "gold",   "silver", "blood", "bone",  "skull", "crypt",  "tomb",  "altar", "bell",  "chain",
        "hook",  "blade",  "spear",  "axe",   "mace",  "staff", "orb",    "ring",  "amulet", "cloak", "boot",
        "glove", "helm",   "mask",   "idle",  "walk",  "run",   "jump",   "fall",  "climb",
    };
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < 4096; ++i) {
        if (set == 0)
            snprintf(name, sizeof name, "creature_%d_attack", i);
        else
            snprintf(name, sizeof name, "%s_%s", kWords[i / 64], kWords[i % 64]);
        names.emplace_back(name);
    }
    return names;
}

} // namespace bench
