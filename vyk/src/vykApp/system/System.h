#pragma once

#include "vykSys/text/String.h"

namespace vyk {

// The platform object: it takes the program from its entry through start-up, the main loop and shutdown.
// The one instance is made by the game object's constructor and deleted by its destructor.
class System {
public:
    virtual ~System() = default;

    // Asked once per pass of the main loop; false ends the loop.
    virtual bool KeepRunning() = 0;

    // Null while there is none.
    static System* Instance();
    static void SetInstance(System* system);
};

// Makes the system object of this platform and installs it, deleting one made before (the game object's
// constructor calls it); DestroySystem deletes it again. Each platform's system implements them.
void CreateSystem();
void DestroySystem();

// Asks the program to end through its normal shutdown, after the current pass of the main loop.
void QuitProcess();

// The folder the player's own files go to (saved games, input bindings, reports), ending with '/'; found
// when the configuration is loaded, empty before. Each platform's option object implements it.
const String& SaveFolder();

// The input bindings' file in the save folder: the input bindings read and write it, the setup's reset
// deletes it.
constexpr const char* kInputBindingsFileName = "settings.cfg";

} // namespace vyk
