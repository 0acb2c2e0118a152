#pragma once

#include <cstdint>
#include <span>

class Creature;

// Where the player goes while the world's regions are switched. A switch hands it the player creature,
// hidden, before the player's regions go; a restore has it hold the player's creature classes from the
// start of its switch until the saved game is applied, so that the switch's dump of unreferenced classes
// spares them and the saved game's player is made from the classes already loaded.
class PlayerEmitter {
public:
    // The creature the last switch handed over, while it lives.
    static Creature* Player();
    static void TakePlayer(Creature* player);

    // A reference to each loaded creature class of the names; classes not loaded are passed by.
    static void HoldClasses(std::span<const char* const> classNames);
    // Lets every held class go.
    static void ReleaseClasses();
    static int32_t HeldClassCount();
};
