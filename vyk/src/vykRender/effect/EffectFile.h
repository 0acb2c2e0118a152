#pragma once

#include "vykFile/chunk/DataBuffer.h"

namespace vyk {

class KeywordTable;
class Symbol;

// The whole chunk file of an effect definition, as tools write it: the file frame with its symbol list,
// then the "effect" chunk of the kind, a 16-bit 0 and the keyword table.
DataBuffer WriteEffectFile(const Symbol& kind, const KeywordTable& table);

} // namespace vyk
