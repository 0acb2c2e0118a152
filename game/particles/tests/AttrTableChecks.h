#pragma once

// What the effect-level and particle-level attribute tests share: the row of a parameter's description,
// keyword tables written from key lists, and the check of what a type writes back.

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleType.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace attrchecks {

constexpr vyk::PAttrParamType kBool = vyk::PAttrParamType::Bool;
constexpr vyk::PAttrParamType kInt = vyk::PAttrParamType::Int;
constexpr vyk::PAttrParamType kFloat = vyk::PAttrParamType::Float;
constexpr vyk::PAttrParamType kText = vyk::PAttrParamType::Text;
constexpr vyk::PAttrParamType kPair = vyk::PAttrParamType::FloatPair;
constexpr vyk::PAttrParamType kVector = vyk::PAttrParamType::Vector;
constexpr vyk::PAttrParamType kFloat4 = vyk::PAttrParamType::Float4;

struct ParamRow {
    int32_t attr;
    const char* name;
    vyk::PAttrParamType type;
    // The record's default in the written unit; bools and ints as floats, strings empty.
    std::vector<float> byDefault;
    const char* description;
};

// A value as the row writes it: a bool or an int as a float.
inline float Word(const vyk::PAttrParam& param, const vyk::PAttrValue& value, int32_t k)
{
    if (param.type == kBool)
        return value.flag ? 1.0f : 0.0f;
    if (param.type == kInt)
        return static_cast<float>(value.integer);
    return value.floats[k];
}

// A described parameter against its row: name, type, description and default.
inline void ExpectParam(const vyk::PAttrParam& param, const ParamRow& expected, int32_t attr)
{
    EXPECT_EQ(expected.attr, attr) << param.name.CText();
    EXPECT_STREQ(param.name.CText(), expected.name);
    EXPECT_EQ(param.type, expected.type) << expected.name;
    EXPECT_STREQ(param.description.CText(), expected.description);
    for (size_t k = 0; k < expected.byDefault.size(); ++k)
        EXPECT_EQ(Word(param, param.defaultValue, int32_t(k)), expected.byDefault[k]) << expected.name;
}

struct Key {
    const char* name;
    std::vector<float> values;
    // A string key's text; an int8 enable key or an int32 key otherwise by its values' count.
    const char* text = nullptr;
    bool integer = false;
    // An int8 parameter key.
    bool flag = false;
};

// "<level>.<attribute>" switches an attribute; "<level>.<attribute>.<parameter>" sets a parameter.
inline bool IsEnableKey(const Key& key)
{
    const std::string name(key.name);
    return key.values.size() == 1 && name.find('.', name.find('.') + 1) == std::string::npos;
}

inline vyk::KeywordTable TableOf(const std::vector<Key>& keys)
{
    vyk::KeywordTable table;
    for (const Key& key : keys) {
        const vyk::Symbol name = vyk::Symbol::FromText(key.name);
        if (key.text)
            table.SetString(name, vyk::String::FromText(key.text));
        else if (key.integer)
            table.SetInt32(name, int32_t(key.values[0]));
        else if (key.flag || IsEnableKey(key))
            table.SetInt8(name, static_cast<int8_t>(key.values[0]));
        else
            table.SetFloats(name, key.values.data(), key.values.data() + key.values.size());
    }
    return table;
}

struct RoundTrip {
    const char* label;
    std::vector<Key> written;
    std::function<void(vyk::ParticleType&)> check;
    // Keys written back, with their values to the last bit.
    std::vector<Key> back;
};

inline void CheckWrittenBack(const vyk::KeywordTable& back, const std::vector<Key>& keys)
{
    for (const Key& key : keys) {
        const vyk::Symbol name = vyk::Symbol::FromText(key.name);
        if (key.integer) {
            int32_t value = -99;
            EXPECT_TRUE(back.GetInt32(name, value)) << key.name;
            EXPECT_EQ(value, int32_t(key.values[0])) << key.name;
            continue;
        }
        if (IsEnableKey(key)) {
            int8_t flag = -1;
            EXPECT_TRUE(back.GetInt8(name, flag)) << key.name;
            EXPECT_EQ(flag, int8_t(key.values[0])) << key.name;
            continue;
        }
        for (size_t k = 0; k < key.values.size(); ++k) {
            float value = -1.0f;
            EXPECT_TRUE(back.GetFloat(name, value, int32_t(k))) << key.name;
            EXPECT_EQ(value, key.values[k]) << key.name << "[" << k << "]";
        }
    }
}

} // namespace attrchecks
