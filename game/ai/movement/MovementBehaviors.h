#pragma once

// Registers the creature movement behaviours under their names; nothing without a behaviour manager.
void RegisterMovementBehaviors();
