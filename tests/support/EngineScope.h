#pragma once

#include "game/core/EngineServices.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

// The engine's services a test asks for, with every service they need, brought up in the order of the
// game's own list and taken down in the reverse order when the scope ends. The tests of the lower modules
// pass LowerEngineServices(), and then link none of the engine above them.
class EngineScope {
public:
    explicit EngineScope(std::span<const EngineService> wanted, const EngineSettings& settings = {},
                         EngineStartHook* hook = nullptr, const EngineServiceTable& table = AllEngineServices())
        : m_services(hook, table)
    {
        m_services.Start(wanted, settings);
    }
    explicit EngineScope(std::initializer_list<EngineService> wanted, const EngineSettings& settings = {},
                         EngineStartHook* hook = nullptr, const EngineServiceTable& table = AllEngineServices())
        : EngineScope(std::span<const EngineService>(wanted.begin(), wanted.size()), settings, hook, table)
    {
    }

    EngineServices& Services() { return m_services; }

private:
    EngineServices m_services;
};

// The fixture of tests over engine services, walking the list with the table Table gives: SetUp brings up
// the services the fixture lists, made with its settings; TearDown takes them down and fails the test when
// a symbol was not released. A fixture fills the list and the settings before its SetUp calls this one.
template <const EngineServiceTable& (*Table)()>
class EngineFixtureOf : public ::testing::Test {
protected:
    void SetUp() override { engine.emplace(std::span<const EngineService>(services), settings, hook, Table()); }
    void TearDown() override
    {
        engine.reset();
        EXPECT_EQ(vyk::SymbolManager::Instance(), nullptr) << "a symbol was not released";
    }

    std::vector<EngineService> services;
    EngineSettings settings;
    // Told of each step, for a fixture whose fakes must come or go between two services.
    EngineStartHook* hook = nullptr;
    std::optional<EngineScope> engine;
};

// Over the whole engine.
using EngineFixture = EngineFixtureOf<AllEngineServices>;
// Over the lower modules' services alone.
using LowerEngineFixture = EngineFixtureOf<LowerEngineServices>;

// The fixture of tests over the resource manager alone, rooted where the tests' files in memory lie and
// without an override file, which no test writes.
class ResourceFixture : public LowerEngineFixture {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        services = {EngineService::Resources};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        LowerEngineFixture::SetUp();
    }
};
