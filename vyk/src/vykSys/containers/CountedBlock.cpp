/*
 * Places the block's header and its bytes in one allocation, so the single Free in Release returns
 * both.
 */
#include "vykSys/containers/CountedBlock.h"

#include <new>

namespace vyk {

CountedBlock* CountedBlock::Make(uint32_t size, AllocKind kind)
{
    void* memory = Alloc(sizeof(CountedBlock) + size, kind);
    return new (memory) CountedBlock(size);
}

bool CountedBlock::Release()
{
    if (--m_count > 0)
        return false;
    Free(this);
    return true;
}

} // namespace vyk
