#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vyk {

// The user's persistent settings: named values under named keys, as a registry holds them (32-bit
// numbers, byte strings and texts), kept in one text file. Key and value names compare without regard
// to case. The file is read once by Load and rewritten whole by Save through a temporary file that
// replaces it, so that a crash never leaves half a file.
//
// The file: "[key]" lines open a key; each value is a line '"name"=' followed by dword:XXXXXXXX (hex),
// hex:01,02,.. (bytes) or "text". In names and texts, \\ \" \n \r \t and \xHH escape their bytes.
// Blank lines and lines starting with ';' are comments. A name may not hold a nul byte.
// Keys and values are found through a hashed index of their lower-case names, and a store holds at most
// kMaxEntries keys and values together: what would go past that is refused with a message.
class SettingsStore : public Service<SettingsStore, AllocKind::VykSys, "SettingsStore"> {
public:
    enum Kind : uint8_t { kDword, kBinary, kText };

    // The game keeps a few dozen settings; a file of thousands is damaged or made to slow the start.
    static constexpr int32_t kMaxEntries = 4096;

    struct Value {
        String name;
        Kind kind = kDword;
        uint32_t dword = 0;
        String bytes; // the data of a binary or text value
    };

    explicit SettingsStore(const String& path = String()) : m_path(path) {}

    // "settings.reg" in the folder of that name in the user's config folder; empty when the user has
    // no config folder.
    static String DefaultPath(const char* folder);

    const String& Path() const { return m_path; }

    // Names compared in the index by this thread so far: the work of the lookups, for tests that hold
    // it to the size of the file.
    static uint64_t NamesCompared();

    // Replaces what the store holds by the file's contents. False when the file does not exist (no
    // message) or cannot be read (a message); a line that is not a setting is reported and skipped.
    bool Load();
    // Writes the whole store to its file, making the file's folders; a file that holds what would be
    // written is left alone. False, with a message naming the file, when it cannot be written; the file
    // is then as it was. A file that is there but could not be read by the last Load is never written
    // over: the settings in it would be lost.
    bool Save() const;
    // What Load and Save do with the file's contents: LoadText replaces what the store holds by the
    // settings in a text of the file's format, reporting (with the store's path) and skipping each line
    // that is not a setting; SaveText answers the text that Save writes.
    void LoadText(const String& text);
    String SaveText() const;

    bool HasKey(const char* key) const;
    // The values of a key in the order they were added; null when there is no such key.
    const Array<Value>* Values(const char* key) const;
    // Each answers false, leaving the output alone, when the value is missing or of another kind;
    // QueryBinary also when its data is not exactly size bytes.
    bool QueryDword(const char* key, const char* name, uint32_t* value) const;
    bool QueryBinary(const char* key, const char* name, void* data, uint32_t size) const;
    bool QueryText(const char* key, const char* name, String* text) const;

    // Each adds the key and the value when missing, or replaces the value; a missing one past
    // kMaxEntries is not added (with a message).
    void SetDword(const char* key, const char* name, uint32_t value);
    void SetBinary(const char* key, const char* name, const void* data, uint32_t size);
    void SetText(const char* key, const char* name, const String& text);

private:
    // Appends the file's bytes; false, with the error number, when it cannot be opened or read.
    bool ReadFile(std::string* bytes, int* error) const;

    struct Key {
        String name;
        Array<Value> values;
    };
    // Compares the index's names, counting the comparisons.
    struct SameIndexName {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Index = std::unordered_map<std::string, int32_t, std::hash<std::string>, SameIndexName>;
    // A name as the index holds it: lower case, a value's name after its key's and a nul (names hold no
    // nul, so it keeps a key's value names apart from the names of other keys).
    static std::string KeyName(const char* key);
    static std::string ValueName(const char* key, const char* name);

    int32_t FindKey(const char* key) const;
    const Value* FindValue(const char* key, const char* name) const;
    // The key's index, added when missing; -1 when the store is full.
    int32_t KeyToSet(const char* key);
    // Null when the store is full.
    Value* ValueToSet(const char* key, const char* name);
    bool HasRoom(const char* key, const char* name);
    void Clear();
    bool ParseLine(const String& line, int32_t* current);

    String m_path;
    Array<Key> m_keys;
    Index m_keyIndex;   // to the position in m_keys
    Index m_valueIndex; // to the position in its key's values
    bool m_full = false;                  // kMaxEntries was reached, and said
    bool m_unreadable = false; // the file is there, but the last Load could not read it
    // Said once for each failed Load: the program saves several times a run.
    mutable bool m_unreadableReported = false;
};

} // namespace vyk
