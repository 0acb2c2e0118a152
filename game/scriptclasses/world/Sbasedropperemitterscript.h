#pragma once

#include "game/script/classes/Screaturescript.h"
#include "game/scriptclasses/world/_Sbasedropperemitterscript.h"
#include "vykSys/containers/RefCountPtr.h"

class CreatureFactory;

// The engine side of "basedropperemitterscript": drops objects of a class into the level, each told by
// its dropper behaviour where to land. It keeps the class "dropper" loaded while it lives.
class Sbasedropperemitterscript : public _Sbasedropperemitterscript {
public:
    static constexpr const char* kDropperClass = "dropper";

    explicit Sbasedropperemitterscript(vyk::ScriptType* type);
    ~Sbasedropperemitterscript() override;

    CreatureFactory* DropperFactory() const { return m_dropper.Get(); }

    // Native: a creature of the class at this object's placement, moved into its region; nothing for an
    // empty class or a Null target. The spread is in degrees.
    void Drop(const vyk::String& className, int32_t first, scriptwords::NativeSlot<vyk::Vec3> target, int32_t second,
              const vyk::String& names, float spread);

private:
    vyk::RefCountPtr<CreatureFactory> m_dropper;
};
