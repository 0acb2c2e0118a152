#pragma once

#include <cstdint>

// The named tokens of the react-rule language, numbered as the grammar knows them. A character token is
// its own character code and the end of the input is 0.
enum ReactToken : int32_t {
    REACT_INT = 258,
    REACT_FLOAT,
    REACT_END,
    REACT_VARIABLE,
    REACT_INTVAR,
    REACT_TESTLABEL,
    REACT_REACTLABEL,
    REACT_BEHAVIORLABEL,
    REACT_ACTIONLABEL,
    REACT_CONTROL,
    REACT_BIT,
    REACT_ANALOG,
    REACT_PLAYERFLAG,
    REACT_BEHAVIOR,
    REACT_BVALUE,
    REACT_CVALUE,
    REACT_PVALUE,
    // Only a precedence of the grammar: never returned.
    REACT_NEG,
    // A character that must not read as the end of the input (a NUL byte): no grammar rule accepts it.
    REACT_UNKNOWN,
};

// The grammar's names of the named tokens, from REACT_INT on, as syntax errors print them.
inline constexpr const char* kReactTokenNames[] = {
    "INT", "FLOAT", "END", "VARIABLE", "INTVAR", "TESTLABEL", "REACTLABEL", "BEHAVIORLABEL", "ACTIONLABEL",
    "CONTROL", "BIT", "ANALOG", "PLAYERFLAG", "BEHAVIOR", "BVALUE", "CVALUE", "PVALUE", "NEG",
};
static_assert(sizeof(kReactTokenNames) / sizeof(kReactTokenNames[0]) == REACT_NEG - REACT_INT + 1);
