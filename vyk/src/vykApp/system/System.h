#pragma once

#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The platform object: it takes the program from its entry through start-up, the main loop and shutdown.
// The one instance is made by the game object's constructor and destroyed by its destructor.
class System : public Service<System, AllocKind::VykApp, "System"> {
public:
    virtual ~System() = default;

    // Asked once per pass of the main loop; false ends the loop.
    virtual bool KeepRunning() = 0;
    // Hands every waiting window event on; true when the program has been asked to end. A system
    // without a window has nothing to hand on.
    virtual bool PumpMessages() { return false; }

    // Set by every left-button press in the main window (the platform's system sets it); the movie player
    // reads and clears it.
    int32_t MouseClickFlag() const { return m_mouseClickFlag; }
    void SetMouseClickFlag(int32_t value) { m_mouseClickFlag = value; }

private:
    int32_t m_mouseClickFlag = 0;
};

// Makes the system object of this platform (the game object's constructor calls it); System::Destroy
// destroys it. Each platform's system implements it.
System* CreateSystem();

// The game object's name, which the engine's captions and settings keys carry; empty while there is no
// game object. The game object's base implements it.
String GameName();

// Asks the program to end through its normal shutdown, after the current pass of the main loop.
void QuitProcess();

// The folder the player's own files go to (saved games, input bindings, reports), ending with '/'; found
// when the configuration is loaded, empty before. Each platform's option object implements it.
const String& SaveFolder();

// The input bindings' file in the save folder: the input bindings read and write it, the setup's reset
// deletes it.
constexpr const char* kInputBindingsFileName = "settings.cfg";

} // namespace vyk
