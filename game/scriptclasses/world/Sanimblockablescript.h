#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Sanimblockablescript.h"

// The engine side of "animblockablescript", a door or gate animated open and closed. From its start the
// object blocks path planning (its collision takes the blocker bit); the first per-frame message after
// that refreshes the planning graph around it.
class Sanimblockablescript : public _Sanimblockablescript {
public:
    // The collision category that blocks path planning.
    static constexpr uint32_t kBlockerCategory = 512;

    explicit Sanimblockablescript(vyk::ScriptType* type) : _Sanimblockablescript(type) {}

    // Marks the object blocking in place of lighting it.
    void SetupLighting(bool flag) override;
    // A per-frame message the base leaves is this class's: it refreshes the planning graph once after
    // the object began to block.
    bool HandleMsg(vyk::Msg& msg) override;

    bool Blocking() const { return m_blocking; }

    // Natives. Only "open" and "close", spelled so, play; the loops are not used.
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, const vyk::String& name, int32_t loops);
    void StartAnimation(const vyk::String& stateName);

private:
    bool m_blocking = false;
};
