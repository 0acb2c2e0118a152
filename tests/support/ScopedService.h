#pragma once

#include <utility>

namespace vyktest {

// One form of an engine service for the scope of a test: made through the service's Create, destroyed
// through its Destroy when the scope ends (unless the test destroyed it already).
template <class Service, class Made = Service>
class ScopedService {
public:
    template <class... Args>
    explicit ScopedService(Args&&... args) : m_made(Service::template Create<Made>(std::forward<Args>(args)...))
    {
    }
    ~ScopedService()
    {
        if (Service::Instance() == m_made)
            Service::Destroy();
    }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

    Made* Get() const { return m_made; }
    Made& operator*() const { return *m_made; }
    Made* operator->() const { return m_made; }

private:
    Made* m_made;
};

} // namespace vyktest
