/*
 * Answers what kind of surface a probe hit, from keywords on the hit's collision attribute. Each
 * question goes through HitHasKeyword, which picks the attribute with HitAttribute and tests one
 * keyword. The platform and pressure plate questions also turn the collideable into its creature,
 * and a platform may be known by its script class instead of the keyword.
 */
#include "game/messages/CollideableFlags.h"

#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace {

const vyk::StaticSymbol kPlatform("Platform");
const vyk::StaticSymbol kPressurePlate("PressurePlate");
const vyk::StaticSymbol kFireSurface("FireSurface");
const vyk::StaticSymbol kNoEdgeGrab("NoEdgeGrab");
constexpr const char* kPlatformScript = "platformscript";

bool HitHas(const vyk::ProbeResult& result, const vyk::StaticSymbol& keyword)
{
    return HitHasKeyword(result, keyword.Get());
}

} // namespace

bool RunsPlatformScript(const Creature& creature)
{
    const vyk::ScriptObject* script = creature.Script();
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!script || !scripts)
        return false;
    const int32_t key = scripts->Names().Intern(kPlatformScript, uint32_t(std::strlen(kPlatformScript)));
    // A negative key must be turned away before the cast, which would make it a large
    // valid-looking number.
    return key >= 0 && script->IsA(uint16_t(key));
}

const vyk::CollisionAttr* HitAttribute(const vyk::ProbeResult& result)
{
    // The two attributes are not merged: when the primitive has its own, a keyword held only by
    // the model's is not seen.
    if (result.primAttribute)
        return result.primAttribute;
    return result.modelAttribute;
}

bool HitHasKeyword(const vyk::ProbeResult& result, const vyk::Symbol& keyword)
{
    return vyk::CollisionAttr::TestKeyword(HitAttribute(result), keyword);
}

Creature* GetPlatformCreature(const vyk::ProbeResult& result)
{
    Creature* creature = Creature::AsCreature(result.collideable);
    const bool flagged = HitHas(result, kPlatform);
    if (!creature) {
        // Plain level geometry is an ordinary miss; only a flagged hit without a creature is
        // reported.
        if (flagged)
            DebugPrint("Found a non-creature collideable with 'Platform' flag.");
        return nullptr;
    }
    // The flag is enough by itself; the script class is looked up only without it.
    return flagged || RunsPlatformScript(*creature) ? creature : nullptr;
}

Creature* GetPressurePlateCreature(const vyk::ProbeResult& result)
{
    if (!HitHas(result, kPressurePlate))
        return nullptr;
    Creature* creature = Creature::AsCreature(result.collideable);
    if (!creature)
        DebugPrint("Found a non-creature collideable with 'PressurePlate' flag.");
    return creature;
}

bool IsFireSurface(const vyk::ProbeResult& result)
{
    return HitHas(result, kFireSurface);
}

bool IsNoEdgeGrabSurface(const vyk::ProbeResult& result)
{
    return HitHas(result, kNoEdgeGrab);
}
