// Feeds arbitrary bytes to the cooked model reader: the first chunk is taken as the file's symbol list, the
// rest as a cooked model payload. The reader must never read outside the bytes given nor size an array by
// a count the chunk cannot hold, and every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/model/CookedModel.h"
#include "vykScene/collision/ModelCollision.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace CookedModelFuzz {

// The collision hook is installed for the whole run, so that collision chunks are read (and cooked) as the
// game reads them.
int Initialize(int*, char***)
{
    vyk::ModelCollision::Create();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    const int32_t namesAtStart = fuzz::NamesAliveAtStart();

    {
        vyk::MemResourceInput in(data, static_cast<int32_t>(size));
        fuzz::ReadSymbolList(in);
        std::unique_ptr<vyk::CookedModel> model(vyk::CookedModel::Load(in, "fuzz"));
    }

    if (vyk::SymbolManager::Instance()->LiveCount() != namesAtStart)
        abort();
    return 0;
}

} // namespace CookedModelFuzz
