#pragma once

#include "vykFile/chunk/DataBuffer.h"

namespace vyk {

class KeywordTable;
class String;
class Symbol;

// The whole chunk file of an effect definition, as tools write it: the file frame with its symbol list,
// then the "effect" chunk of the kind, a 16-bit 0 and the keyword table.
DataBuffer WriteEffectFile(const Symbol& kind, const KeywordTable& table);
// The file of a particle effect from the keyword table's text form, as the effect sources hold it;
// sourceName names the source in the parser's messages.
DataBuffer WriteParticleEffectFile(const String& text, const char* sourceName);

} // namespace vyk
