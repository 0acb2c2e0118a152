#pragma once

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <utility>

namespace vyk {

// The name a service's messages give it, as a template argument: Service<X, kind, "X">.
template <size_t N>
struct ServiceName {
    constexpr ServiceName(const char (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            name[i] = text[i];
    }
    char name[N];
};

// The one way code reaches the single object of a class: T::Instance(), null while there is none. The
// lifecycle template below fills it for the services the engine owns; Installed (Installed.h) fills it for
// an interface whose implementation a subsystem above installs and keeps.
template <class T>
class InstanceSlot {
public:
    static T* Instance() { return s_instance; }

protected:
    InstanceSlot() = default;
    ~InstanceSlot() = default;

    static inline T* s_instance = nullptr;
};

// The lifecycle of every engine service: one object, made by Create in the service's allocation kind,
// reached through Instance, ended by Destroy. A service derives from Service<itself, kind, "its name">.
// Instance is null before Create and from the start of Destroy on, so that what the service owns finds
// no instance while it is taken down. A second Create is a programming error and fatal.
template <class T, AllocKind kKind, ServiceName kName>
class Service : public InstanceSlot<T> {
    using InstanceSlot<T>::s_instance;

public:
    // Made may be a class derived from T, for a service with several forms.
    template <class Made = T, class... Args>
    static Made* Create(Args&&... args)
    {
        if (s_instance)
            FatalError("%s::Create: the service exists already\n", kName.name);
        // The service's own kind, whatever allocation its class names for other uses.
        Made* made = ::new (kKind) Made(std::forward<Args>(args)...);
        s_instance = made;
        return made;
    }

    static void Destroy()
    {
        T* instance = s_instance;
        if (!instance) {
            DebugPrint("%s::Destroy: the service was not created\n", kName.name);
            return;
        }
        s_instance = nullptr;
        delete instance;
    }

protected:
    Service() = default;
    ~Service() = default;

    // For a service whose one object installs itself when it is made outside Create, and uninstalls
    // itself (null) when it goes.
    static void InstallSelf(T* instance) { s_instance = instance; }
};

} // namespace vyk
