#pragma once

// Registers "attack", "unstoppable", "move_to_attack" and "defend" under their names; nothing without a
// behaviour manager.
void RegisterMeleeBehaviors();
