/*
 * Allocates the plain attribute objects, those of primitives and of models alike under the
 * allocation kind CModelAttr.
 */
#include "vykScene/collision/CollisionAttr.h"

#include "vykSys/memory/Allocator.h"

namespace vyk {

CollisionPrimAttr* CollisionAttrFactory::CreatePrimAttr(const KeywordTable& table)
{
    return new (AllocKind::CModelAttr) CollisionPrimAttr(table);
}

CollisionModelAttr* CollisionAttrFactory::CreateModelAttr(const KeywordTable& table)
{
    return new (AllocKind::CModelAttr) CollisionModelAttr(table);
}

} // namespace vyk
