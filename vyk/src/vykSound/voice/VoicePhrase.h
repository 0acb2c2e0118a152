#pragma once

#include "vykSound/core/Sound.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

// The voice sound of a spoken line: "vo/SND/" and the name when there is such a sound, else the sound of
// the name itself; null when neither is defined.
RefCountPtr<Sound> FetchVoiceOverSound(const String& name);

// Reads a phrase file's text line by line; a line runs up to and including its line feed, however long.
class PhraseReader {
public:
    PhraseReader(const char* text, size_t length) : m_text(text), m_length(length) {}

    // The next line with its line end, or false at the end of the text.
    bool NextLine(const char** line, size_t* length);

private:
    const char* m_text;
    size_t m_length;
    size_t m_position = 0;
};

// One spoken line: the name of its voice sound, the text shown as its caption and the speaker's label
// put in front of it (empty: the speaking creature's own caption name).
//
// In a phrase file a record is a header line, its text lines and a separator line (fewer than three
// characters, line end included). The header holds the sound name up to its first space and the label
// between its first and last double quotes; text lines are joined with single spaces.
class VoicePhrase {
public:
    VoicePhrase() = default;
    VoicePhrase(const VoicePhrase& other) = default;
    VoicePhrase& operator=(const VoicePhrase& other) = default;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Reads the next record; false when the text ends before a separator line closes it.
    bool Parse(PhraseReader& reader);

    const String& GetLabel() const { return m_label; }
    const String& GetText() const { return m_text; }
    const String& GetSoundName() const { return m_soundName; }
    // The sound, fetched on the first call that finds it.
    Sound* GetSound();

private:
    String m_label;
    String m_text;
    String m_soundName;
    RefCountPtr<Sound> m_sound;
};

// The phrases of every region loaded so far, by sound name (compared byte by byte); a later region's
// phrase replaces an earlier one of the same name. The game makes the one table at start-up.
class VoicePhraseTable : public Service<VoicePhraseTable, AllocKind::TqCommon, "VoicePhraseTable"> {
public:
    VoicePhraseTable() = default;
    ~VoicePhraseTable();
    VoicePhraseTable(const VoicePhraseTable&) = delete;
    VoicePhraseTable& operator=(const VoicePhraseTable&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Reads the phrase file (".cnv") of the name; false, with the table as it was, when it cannot be read.
    bool LoadFile(const String& name);
    // Reads the phrases of a file's text.
    void LoadText(const char* text, size_t length);
    VoicePhrase* Find(const String& soundName) const;
    int32_t Count() const { return m_phrases.Count(); }

private:
    Map<String, VoicePhrase*> m_phrases;
};

} // namespace vyk
