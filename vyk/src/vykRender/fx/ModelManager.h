#pragma once

#include "vykSys/text/Symbol.h"

namespace vyk {

class AnimModelInst;

// Where the creature effects get models by name. The model layer's manager implements it and installs
// itself; while none is installed no model is found.
class ModelManager {
public:
    static ModelManager* Instance();
    // Not owned; null uninstalls.
    static void SetInstance(ModelManager* manager);

    // A new instance (the caller's) of the named model, demand-loaded, at the identity and without an
    // animation instance; null when the model is missing.
    virtual AnimModelInst* CreateModelInst(const Symbol& name) = 0;

protected:
    ~ModelManager() = default;
};

} // namespace vyk
