#pragma once

#include "game/core/EngineServices.h"

#include <initializer_list>
#include <span>

// The engine's services a test asks for, with every service they need, brought up in the order of the
// game's own list and taken down in the reverse order when the scope ends.
class EngineScope {
public:
    explicit EngineScope(std::span<const EngineService> wanted, const EngineSettings& settings = {},
                         EngineStartHook* hook = nullptr)
        : m_services(hook)
    {
        m_services.Start(wanted, settings);
    }
    explicit EngineScope(std::initializer_list<EngineService> wanted, const EngineSettings& settings = {},
                         EngineStartHook* hook = nullptr)
        : EngineScope(std::span<const EngineService>(wanted.begin(), wanted.size()), settings, hook)
    {
    }

    EngineServices& Services() { return m_services; }

private:
    EngineServices m_services;
};
