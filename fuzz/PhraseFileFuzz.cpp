// Feeds arbitrary phrase files (".cnv") to the voice-over phrase table: every stored phrase must be found
// under its sound name, and no text may hold a line end.

#include "fuzz/FuzzSupport.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace PhraseFileFuzz {

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static const bool symbols = [] {
        vyk::SymbolManager::Create();
        return true;
    }();
    (void)symbols;
    vyk::VoicePhraseTable table;
    table.LoadText(reinterpret_cast<const char*>(data), size);
    vyk::PhraseReader reader(reinterpret_cast<const char*>(data), size);
    vyk::VoicePhrase phrase;
    int32_t records = 0;
    while (phrase.Parse(reader)) {
        ++records;
        const vyk::String& text = phrase.GetText();
        if (std::memchr(text.CText(), '\n', text.Length()) || !table.Find(phrase.GetSoundName()))
            abort();
    }
    if (table.Count() > records)
        abort();
    return 0;
}

} // namespace PhraseFileFuzz
