#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include <cstdint>
#include <cstring>

// Whether element i of two fields of one type is the same: symbols the same symbol, wide strings the same
// units, numbers the same bits (so that a NaN equals itself).
inline bool SameElement(const vyk::KeywordField& a, const vyk::KeywordField& b, int32_t i)
{
    switch (a.Type()) {
    case vyk::KeywordType::Symbol:
        return static_cast<const vyk::Symbol*>(a.Values())[i] == static_cast<const vyk::Symbol*>(b.Values())[i];
    case vyk::KeywordType::WString: {
        const WString& wa = static_cast<const WString*>(a.Values())[i];
        return static_cast<const WString*>(b.Values())[i].Equals(wa.Units(), wa.Length());
    }
    default: {
        const size_t size = vyk::KeywordField::ElementSize(a.Type());
        return std::memcmp(static_cast<const char*>(a.Values()) + i * size,
                           static_cast<const char*>(b.Values()) + i * size, size) == 0;
    }
    }
}
