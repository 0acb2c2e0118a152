#pragma once

// Registers "attack", "unstoppable" and "move_to_attack" under their names; nothing without a
// behaviour manager.
void RegisterMeleeBehaviors();
