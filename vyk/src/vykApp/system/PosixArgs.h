#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class SettingsStore;

// The program's option object: the options by name (exact names, integer and text options apart, as the
// memory store keeps them), the words of the command line, and the paths found at start-up. Load fills it,
// after the game's defaults, from these sources in order, each overwriting the ones before:
//   1. the command line: every word "-Name=value" is read as an option-file line "Name=value";
//   2. the options key of the settings store (numbers as integer options, texts as text options);
//   3. the option file "game.erg" of the data folder, read through the file layer like every data file
//      (so its name is matched whatever its case). Load hands the install path to the file layer first,
//      which takes every data name below "<install path>/data" from then on.
// Save writes the options that were set after loading (debug flags switched in the console, for
// example) back into the options key, so that they hold again at the next start; options that came
// from the defaults, the command line or the option file are never written.
class PosixArgs : public MemoryOptionStore {
public:
    // gameName names the settings keys ("Software\Wexmoor\<name>", its "\Config" subkey) and the save
    // folder. The arguments are those of main; they are read, not copied, until Load has run.
    PosixArgs(int argc, const char* const* argv, const char* gameName);
    ~PosixArgs() override;

    // Makes an option object and installs it as the store that Args reads (allocation kind vykApp).
    static PosixArgs* Create(int argc, const char* const* argv, const char* gameName);
    // The installed option object; null when there is none.
    static PosixArgs* Instance();
    // Uninstalls and deletes the installed option object.
    static void Destroy();

    // Splits a text at double quotes, the way a command line of quoted words is read: the first piece is
    // a word, the next is skipped, the one after is a word again, and so on; empty pieces between
    // adjacent quotes do not count. A text without quotes is one word.
    static void SplitCommandLine(const char* text, Array<String>& words);

    // Reads the sources above into this object, whether or not it is the store Args reads, using the
    // settings store's contents (the store is loaded by its owner). Always true.
    bool Load(const SettingsStore* store);
    // The first of Load's sources alone: the words of the command line, and the options of its words
    // "-Name=value". Touches nothing outside this object.
    void ReadCommandLine();
    // Writes the options set since Load into the store's options key and the store to its file; true
    // when nothing was set. False when the file cannot be written (with a message).
    bool Save(SettingsStore* store);

    int32_t WordCount() const override { return m_words.Count(); }
    const String& Word(int32_t index) const override { return m_words[index]; }
    void SetInt(const char* name, int32_t value) override;
    void SetString(const char* name, const String& value) override;

    const String& ProgramKey() const { return m_programKey; }
    const String& ConfigKey() const { return m_configKey; }

    // The paths found by Load, empty before it or without an option object. The install path has no
    // trailing '/' (empty: the working directory); a movie path without a trailing '/' has "/data"
    // appended; the save folder ends with '/'.
    static const String& InstallPath();
    static const String& MoviePath();
    static const String& SaveFolder();

private:
    void ReadSettingsStore(const SettingsStore& store);
    void FindSaveFolder();
    void ReadOptionFile();

    int m_argc;
    const char* const* m_argv;
    String m_gameName;
    String m_programKey;
    String m_configKey;
    Array<String> m_words;
    String m_installPath;
    String m_moviePath;
    String m_saveFolder;
    bool m_loaded = false;
    // The options set since Load, each with whether it was last set as an integer.
    Map<String, bool> m_changed;
};

} // namespace vyk
