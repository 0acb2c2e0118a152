#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/Set.h"
#include "vykSys/debug/Options.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class SettingsStore;

// The program's option object: the options by name (exact names, integer and text options apart, as the
// memory store keeps them), the words of the command line, and the paths found at start-up. Load fills it,
// after the game's defaults, from these sources in order, each overwriting the ones before, so that what
// the user typed wins:
//   1. the options key of the settings store (numbers as integer options, texts as text options);
//   2. the option file "game.erg" of the data folder, read through the file layer like every data file
//      (so its name is matched whatever its case). Load hands the install path to the file layer first,
//      which takes every data name below "<install path>/data" from then on;
//   3. the command line: every word "-Name=value" is read as an option-file line "Name=value".
// Every source goes through the store's checks, so a value that does not suit its option is reported
// with its source and the option keeps what it had. A missing data folder or option file, or an option
// file that sets nothing, is reported with the path looked for; without a data folder the game cannot
// start (HasDataFolder), else the program goes on with the defaults.
// Save writes the options that were set after loading (debug flags switched in the console, for
// example) back into the options key, so that they hold again at the next start; options that came
// from the defaults, the command line or the option file are never written.
class PosixArgs : public MemoryOptionStore, public Service<PosixArgs, AllocKind::VykApp, "PosixArgs"> {
public:
    // gameName names the settings keys ("Software\Wexmoor\<name>", its "\Config" subkey) and the save
    // folder. The arguments are those of main; they are read, not copied, until Load has run.
    PosixArgs(int argc, const char* const* argv, const char* gameName);
    ~PosixArgs() override;

    // Makes an option object and installs it as the store that Args reads (allocation kind vykApp).
    static PosixArgs* Create(int argc, const char* const* argv, const char* gameName);

    // Splits a text at double quotes, the way a command line of quoted words is read: the first piece is
    // a word, the next is skipped, the one after is a word again, and so on; empty pieces between
    // adjacent quotes do not count. A text without quotes is one word.
    static void SplitCommandLine(const char* text, Array<String>& words);
    // The words of one argument of main: an option "-Name=value" is one word as it stands, so that a
    // value in double quotes reads as a text (-Level='"docks"'); any other argument is split as above.
    static void SplitArgument(const char* argument, Array<String>& words);

    // Reads the sources above into this object, whether or not it is the store Args reads, using the
    // settings store's contents (the store is loaded by its owner). Always true.
    bool Load(const SettingsStore* store);
    // The last of Load's sources alone: the words of the command line, and the options of its words
    // "-Name=value". A word holding a line end sets nothing (it would read as several lines). Touches
    // nothing outside this object.
    void ReadCommandLine();
    // Reports, once each, the command-line options that no part of the program knows: names that had no
    // value before Load, have no declared range and were not asked for since; and words "-Name" without
    // a value that name a known option. Called when start-up is over, once the program has asked for
    // what it reads.
    void ReportUnknownOptions();
    // Writes the options set since Load into the store's options key, leaving the file alone.
    void PutChanges(SettingsStore* store) const;
    // PutChanges, then writes the store to its file; true when nothing was set. False when the file
    // cannot be written (with a message).
    bool Save(SettingsStore* store);

    int32_t WordCount() const override { return m_words.Count(); }
    const String& Word(int32_t index) const override { return m_words[index]; }
    bool TypedOnCommandLine(const char* name) const override;
    bool FindInt(const char* name, int32_t* value) const override;
    bool FindString(const char* name, String* value) const override;
    void SetInt(const char* name, int32_t value) override;
    void SetString(const char* name, const String& value) override;

    // Whether Load found the data folder below the install path; the game cannot start without it.
    bool HasDataFolder() const { return m_hasDataFolder; }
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
    // Outside Load, a name the program sets or asks for is one it knows.
    void NoteKnown(const char* name) const;
    // Counts a set of the option and notes where it came from and, after Load, its kind.
    void NoteSet(const char* name, bool isInt);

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
    bool m_loading = false;
    bool m_readingCommandLine = false;
    bool m_hasDataFolder = false;
    // Options set by any source or by code, counted to tell an option file that sets nothing.
    uint32_t m_setCount = 0;
    // The options set since Load, each with whether it was last set as an integer.
    Map<String, bool> m_changed;
    // The names the program set or asked for outside Load.
    mutable Set<String> m_known;
    // The names the command line set.
    Set<String> m_typed;
};

} // namespace vyk
