// Feeds arbitrary bytes to the model source reader: the first chunk is taken as the file's symbol list, the
// rest as a model record (int32 version, then its sub-chunks). The reader must never read outside the bytes
// given nor size an array by a count the chunk cannot hold; a model it reads must cook and read back as a
// cooked model; and every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/EditModel.h"
#include "vykScene/collision/ModelCollision.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ModelSourceFuzz {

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
        vyk::RefCountPtr<vyk::EditModel> model = vyk::EditModel::Read(in, -1, "fuzz");
        if (model) {
            vyk::SymbolTable cookedSymbols;
            vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Model);
            vyk::ResourceOutput out(&bytes, &cookedSymbols);
            model->WriteCooked(out, 0);
            vyk::MemResourceInput cooked(bytes.Written());
            cooked.SetSymbolTableShared(&cookedSymbols);
            std::unique_ptr<vyk::CookedModel> back(vyk::CookedModel::Load(cooked, "cooked"));
            if (!back || !model->renderData != !back->renderData || back->joints.Count() != model->skeleton.Count())
                abort();
        }
    }

    if (vyk::SymbolManager::Instance()->LiveCount() != namesAtStart)
        abort();
    return 0;
}

} // namespace ModelSourceFuzz
