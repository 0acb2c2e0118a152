/*
 * Sets the starting values of two script shake types, which differ in the kind number their
 * constructors write.
 */
#include "game/camera/Scamerashake.h"
#include "game/camera/Ssimplecamerashake.h"

Scamerashake::Scamerashake(vyk::ScriptType* type) : _Scamerashake(type)
{
    kind = 0;
}

Ssimplecamerashake::Ssimplecamerashake(vyk::ScriptType* type) : _Ssimplecamerashake(type)
{
    kind = 1;
    amplitude = kDefaultStrength;
    parameter2 = kDefaultSecondValue;
    duration = kDefaultBlendTime;
}
