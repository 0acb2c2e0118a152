#pragma once

#include <gtest/gtest.h>

// A fresh symbol manager for the life of the object. When the object goes, the manager is shut down,
// and the test fails if a symbol was not released. As the first member of a fixture it is made before
// and shut down after everything else the fixture holds.
class SymbolScope {
public:
    SymbolScope();
    ~SymbolScope();
    SymbolScope(const SymbolScope&) = delete;
    SymbolScope& operator=(const SymbolScope&) = delete;
};

// The fixture of tests that need symbols and nothing more ("using KeywordTableTest = SymbolFixture;").
class SymbolFixture : public ::testing::Test {
protected:
    SymbolScope symbols;
};
