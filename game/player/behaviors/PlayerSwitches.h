#pragma once

// The start-up switch "-oldmalrek": the player's older way of starting and of finding interactions.
bool OldMalrekSwitch();
