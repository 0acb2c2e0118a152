#pragma once

class Creature;

namespace vyk {
struct ProbeResult;
}

// The boolean keywords that level and model authors put on collision attributes, asked of a probe's hit:
// whether the surface hit is a platform, a pressure plate, fire, or a ledge that must not be grabbed, and
// for the first two which creature owns it.

// The creature hit when it is a platform: its hit attribute says "Platform", or its script class is or
// derives from "platformscript". Null otherwise.
Creature* GetPlatformCreature(const vyk::ProbeResult& result);
// The creature hit when the hit attribute says "PressurePlate"; null otherwise.
Creature* GetPressurePlateCreature(const vyk::ProbeResult& result);
bool IsFireSurface(const vyk::ProbeResult& result);
bool IsNoEdgeGrabSurface(const vyk::ProbeResult& result);
