#pragma once

namespace vyk {

// The one implementation of an interface that a subsystem installs while it exists, for the code below it
// that calls through the interface: Installed<Interface> gives the interface Instance and SetInstance. The
// installer keeps ownership; while nothing is installed, Instance answers null and callers leave the
// subsystem out.
template <class T>
class Installed {
public:
    static T* Instance() { return s_instance; }
    // Null uninstalls.
    static void SetInstance(T* instance) { s_instance = instance; }

protected:
    ~Installed() = default;

private:
    static inline T* s_instance = nullptr;
};

} // namespace vyk
