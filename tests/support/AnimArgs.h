#pragma once

#include "vykAnim/lookup/AnimTables.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// One argument of an animation function call, as a compiled script lays it out: the value and its type.
namespace animargs {

inline vyk::ArgData Int(int32_t value)
{
    vyk::ArgData arg{};
    arg.value.integer = value;
    arg.type = vyk::ArgData::kInteger;
    return arg;
}

inline vyk::ArgData Real(float value)
{
    vyk::ArgData arg{};
    arg.value.real = value;
    arg.type = vyk::ArgData::kFloat;
    return arg;
}

inline vyk::ArgData Text(const char* text)
{
    vyk::ArgData arg{};
    arg.value.text = text;
    arg.type = vyk::ArgData::kString;
    return arg;
}

// A pointer argument of the given type (a test, a sound, an effect or structure data).
inline vyk::ArgData Pointer(const void* pointer, uint8_t type)
{
    vyk::ArgData arg{};
    arg.value.pointer = pointer;
    arg.type = type;
    return arg;
}

// A pointer to structure data (a table of numbers the function reads).
inline vyk::ArgData Structure(const void* data)
{
    return Pointer(data, vyk::ArgData::kStructure);
}

// An argument list as a call receives it: the arguments, then the end entry.
inline std::vector<vyk::ArgData> Ended(std::initializer_list<vyk::ArgData> args)
{
    std::vector<vyk::ArgData> list(args);
    list.push_back(vyk::ArgData{{}, vyk::ArgData::kEnd});
    return list;
}

} // namespace animargs
