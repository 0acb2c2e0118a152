#pragma once

#include "vykApp/frame/GameBase.h"
#include "vykSys/text/String.h"

namespace vyktest {

// A game object with nothing of its own to start, stop or configure and no main layer: only its name, for
// the tests that need some game object in place. A test that plays frames gives it a layer in a subclass.
class StubGame : public vyk::GameBase {
public:
    explicit StubGame(const char* name) : m_name(name) {}

    bool Init() override { return true; }
    void Shutdown() override {}
    vyk::String Name() override { return vyk::String::FromText(m_name); }
    vyk::String DataPath() override { return vyk::String(); }
    void SetConfigDefaults() override {}
    vyk::ProcessLayer* CreateMainLayer() override { return nullptr; }

private:
    const char* m_name;
};

} // namespace vyktest
