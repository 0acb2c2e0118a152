/*
 * Turns the text of a phrase file into phrases kept by sound name, and finds the sound for each.
 * LoadFile reads the bytes and hands them to LoadText, which calls Parse until it returns false
 * and stores a copy of each finished phrase. The reader gives out pointers into the caller's text,
 * which must stay alive and unchanged during parsing. The table owns its phrases and frees one
 * when a record of the same name replaces it, so a pointer from Find lasts no longer than that.
 */
#include "vykSound/voice/VoicePhrase.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

// Compared with the raw length, line end included, and therefore before Stripped is applied.
constexpr size_t kSeparatorLength = 3;

// The line without its carriage return and line feed.
size_t Stripped(const char* line, size_t length)
{
    // Takes off the whole run of line-end characters, so a line made only of them comes down to 0.
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    return length;
}

// A text line of a record without its line end.
struct LinePiece {
    // Points into the text being parsed, so a piece is valid only as long as that text.
    const char* text;
    size_t length;
};

// The pieces with single spaces between them, made in one buffer.
String JoinedWithSpaces(const Array<LinePiece>& pieces, size_t total)
{
    // A record without text lines leaves here, before the count minus one below could go under
    // zero.
    if (pieces.IsEmpty())
        return String();
    Array<char> text(AllocKind::TqCommon);
    // The characters plus one space between neighbours: pieces of 17 and 9 characters need 26 + 2
    // - 1 = 27.
    text.Reserve(int32_t(total + size_t(pieces.Count()) - 1));
    for (const LinePiece& piece : pieces) {
        if (!text.IsEmpty())
            text.Add(' ');
        for (size_t i = 0; i < piece.length; ++i)
            text.Add(piece.text[i]);
    }
    return String::FromTextLen(text.begin(), uint32_t(text.Count()));
}

} // namespace

RefCountPtr<Sound> FetchVoiceOverSound(const String& name)
{
    SoundManager* manager = SoundManager::Instance();
    // An empty name would otherwise be looked up as the bare prefix.
    if (!manager || name.Length() == 0)
        return nullptr;
    if (RefCountPtr<Sound> sound = manager->GetSound(Symbol::FromString(String::FromText("vo/SND/") + name)))
        return sound;
    return manager->GetSound(Symbol::FromString(name));
}

bool PhraseReader::NextLine(const char** line, size_t* length)
{
    if (m_position >= m_length)
        return false;
    const char* start = m_text + m_position;
    const void* feed = std::memchr(start, '\n', m_length - m_position);
    // One past the line feed, or the end of the text when the last line has none. For "A01\nHi"
    // the first line ends at 4 with length 4, the second at 6 with length 2.
    const size_t end = feed ? size_t(static_cast<const char*>(feed) - m_text) + 1 : m_length;
    *line = start;
    *length = end - m_position;
    m_position = end;
    return true;
}

void* VoicePhrase::operator new(size_t size)
{
    return Alloc(size, AllocKind::TqCommon);
}

void VoicePhrase::operator delete(void* block)
{
    Free(block);
}

bool VoicePhrase::Parse(PhraseReader& reader)
{
    // LoadText reuses one phrase for all records, so what the previous record left must go first.
    m_label = String();
    m_text = String();
    m_soundName = String();
    m_sound = nullptr;
    const char* line = nullptr;
    size_t length = 0;
    // Separators before the header are skipped, so extra blank lines between records do no harm.
    do {
        if (!reader.NextLine(&line, &length))
            return false;
    } while (length < kSeparatorLength);

    const size_t header = Stripped(line, length);
    const char* end = line + header;
    const char* space = static_cast<const char*>(std::memchr(line, ' ', header));
    // Without a space the whole header is the name, quotes included.
    m_soundName = String::FromRange(line, space ? space : end);
    const char* firstQuote = static_cast<const char*>(std::memchr(line, '"', header));
    if (firstQuote) {
        // Searches back from the end and stops at the first quote at the latest. With that quote
        // alone, the label is the rest of the line; with "a" b "c" it runs from a to c and keeps
        // the inner quotes.
        const char* lastQuote = end - 1;
        while (lastQuote > firstQuote && *lastQuote != '"')
            --lastQuote;
        m_label = String::FromRange(firstQuote + 1, lastQuote > firstQuote ? lastQuote : end);
    }
    // May be null here; GetSound asks again.
    m_sound = FetchVoiceOverSound(m_soundName);

    // The lines are joined once the separator is found: appending each to the text would copy the
    // whole text every time, in time square to its length.
    Array<LinePiece> pieces(AllocKind::TqCommon);
    size_t total = 0;
    while (reader.NextLine(&line, &length)) {
        if (length < kSeparatorLength) {
            m_text = JoinedWithSpaces(pieces, total);
            return true;
        }
        pieces.Add(LinePiece{line, Stripped(line, length)});
        total += pieces.Last().length;
    }
    // The text ended inside the record. Name and label are already set, but the text is still
    // empty, and LoadText stores nothing.
    return false;
}

Sound* VoicePhrase::GetSound()
{
    if (!m_sound)
        m_sound = FetchVoiceOverSound(m_soundName);
    // The phrase keeps its reference; the caller gets a plain pointer.
    return m_sound.Get();
}

VoicePhraseTable::~VoicePhraseTable()
{
    // The map holds plain pointers, so the phrases have to be deleted one by one.
    for (auto& [name, phrase] : m_phrases)
        delete phrase;
    m_phrases.Clear();
}

void* VoicePhraseTable::operator new(size_t size)
{
    return Alloc(size, AllocKind::TqCommon);
}

void VoicePhraseTable::operator delete(void* block)
{
    Free(block);
}

bool VoicePhraseTable::LoadFile(const String& name)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return false;
    const String path = resources->ResolvePath(kResourceVoicePhrases, name);
    Array<uint8_t> bytes(AllocKind::TqCommon);
    if (path.IsEmpty() || !files->FileExists(path) || !files->ReadFile(path, bytes))
        return false;
    // The length is passed along, so the bytes need no terminator. The phrases keep strings of
    // their own, and the buffer can go on return.
    LoadText(reinterpret_cast<const char*>(bytes.begin()), size_t(bytes.Count()));
    return true;
}

void VoicePhraseTable::LoadText(const char* text, size_t length)
{
    PhraseReader reader(text, length);
    VoicePhrase phrase;
    while (phrase.Parse(reader)) {
        // A new name has to start with a null slot, because delete runs on it either way.
        VoicePhrase*& slot = m_phrases[phrase.GetSoundName()];
        delete slot;
        // A copy, since the next Parse overwrites the local phrase.
        slot = new VoicePhrase(phrase);
    }
}

VoicePhrase* VoicePhraseTable::Find(const String& soundName) const
{
    return m_phrases.FindValue(soundName);
}

} // namespace vyk
