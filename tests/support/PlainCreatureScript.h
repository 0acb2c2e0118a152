#pragma once

#include "vykScene/creature/CreatureScript.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"

#include <cstdint>
#include <cstring>

namespace vyktest {

// The creature script of a creature a test names: it knows its owner and handles no message.
class PlainCreatureScript final : public vyk::ScriptObject, public CreatureScript {
public:
    explicit PlainCreatureScript(vyk::ScriptType* type) : ScriptObject(type) {}
    void SetOwnerCreature(Creature* creature) override { owner = creature; }
    Creature* GetOwnerCreature() const override { return owner; }
    bool HandleMsg(vyk::Msg&) override { return false; }
    void ForgetBehavior(vyk::Behavior*) override {}

    Creature* owner = nullptr;
};

// Makes the objects of the creature scripts' base class as plain creature scripts.
class PlainCreatureScriptFactory final : public vyk::ScriptFactory {
public:
    int32_t ClassIndex() override
    {
        return vyk::ScriptManager::Instance()->Names().Intern(CreatureScript::kBaseClassName,
                                                              uint32_t(std::strlen(CreatureScript::kBaseClassName)));
    }
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override { return new PlainCreatureScript(type); }
};

} // namespace vyktest
