/*
 * Pairs the symbol manager's static Create and Shutdown, whose false result fails the test without
 * aborting it.
 */
#include "tests/support/SymbolScope.h"

#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

SymbolScope::SymbolScope()
{
    vyk::SymbolManager::Create();
}

SymbolScope::~SymbolScope()
{
    EXPECT_TRUE(vyk::SymbolManager::Shutdown()) << "a symbol was not released";
}
