#pragma once

#include "vykSys/memory/Service.h"

namespace vyk {

// The one implementation of an interface that a subsystem installs while it exists, for the code below it
// that calls through the interface: Installed<Interface> gives the interface the services' Instance and a
// SetInstance. The installer keeps ownership; while nothing is installed, Instance answers null and
// callers leave the subsystem out.
template <class T>
class Installed : public InstanceSlot<T> {
public:
    // Null uninstalls.
    static void SetInstance(T* instance) { InstanceSlot<T>::s_instance = instance; }

protected:
    ~Installed() = default;
};

} // namespace vyk
