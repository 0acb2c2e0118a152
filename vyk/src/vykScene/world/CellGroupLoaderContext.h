#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class CellGroup;
class CellManager;
class ResourceInput;

// The load of one cooked cell group, stepped by its owner until done. It makes the group of the name and
// registers it with the manager; when the load is done the model manager drops what the import held for
// it and the import's list of missing resources is emptied. The group is handed out once, by GetResult;
// a group never handed out goes with the context.
class CellGroupLoaderContext : public ResourceLoaderContext {
public:
    // Reads the content version after the payload's prefix; null, traced, for a version other than 1.
    static CellGroupLoaderContext* Create(ResourceInput& input, const Symbol& name, CellManager* manager);
    ~CellGroupLoaderContext() override;

    int32_t Step() override;
    RefCount* GetResult() override;

private:
    CellGroupLoaderContext(const Symbol& name, CellManager* manager);

    Symbol m_name;
    CellManager* m_manager;
    CellGroup* m_group = nullptr;
    bool m_handedOut = false;
};

} // namespace vyk
