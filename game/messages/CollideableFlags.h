#pragma once

class Creature;

namespace vyk {
class CollisionAttr;
class Symbol;
struct ProbeResult;
}

// The boolean keywords that level and model authors put on collision attributes, asked of a probe's hit:
// whether the surface hit is a platform, a pressure plate, fire, or a ledge that must not be grabbed, and
// for the first two which creature owns it.

// The attribute of a probe's hit: the primitive's own, else the model's; null without one.
const vyk::CollisionAttr* HitAttribute(const vyk::ProbeResult& result);
// Whether the hit's attribute holds the keyword as true.
bool HitHasKeyword(const vyk::ProbeResult& result, const vyk::Symbol& keyword);

// Whether the creature's script class is or derives from "platformscript".
bool RunsPlatformScript(const Creature& creature);
// The creature hit when it is a platform: its hit attribute says "Platform", or its script class is or
// derives from "platformscript". Null otherwise.
Creature* GetPlatformCreature(const vyk::ProbeResult& result);
// The creature hit when the hit attribute says "PressurePlate"; null otherwise.
Creature* GetPressurePlateCreature(const vyk::ProbeResult& result);
bool IsFireSurface(const vyk::ProbeResult& result);
bool IsNoEdgeGrabSurface(const vyk::ProbeResult& result);
