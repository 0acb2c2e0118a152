#pragma once

#include "vykApp/frame/GameSpecificBase.h"

// A game hook with nothing of a game: no locales, no assets, nothing to register. Tests derive from it
// to answer the one operation they look at.
class TestGameHook : public GameSpecificBase {
public:
    void AddAssetPaths() override {}
    void RegisterStartup() override {}
};
