#pragma once

#include "vykScene/behavior/BehaviorManager.h"

#include <memory>

// Whether the registry's creator of the name makes a behaviour of the class T (one made is deleted at once).
template <class T>
bool MakesBehavior(const vyk::BehaviorManager& behaviors, const char* name)
{
    const vyk::BehaviorCreator creator = behaviors.FindName(name);
    std::unique_ptr<vyk::Behavior> made(creator ? creator() : nullptr);
    return dynamic_cast<T*>(made.get()) != nullptr;
}
