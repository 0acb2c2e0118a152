#pragma once

// Registers the behaviours of the world's objects under the names their templates and scripts use.
// Called once by the game hook at start-up; nothing without a behaviour manager.
void RegisterWorldBehaviors();
