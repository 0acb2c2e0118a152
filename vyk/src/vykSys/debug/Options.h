#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// Where the configuration's named options live. The application frame fills a store, in order, from
// the game's defaults, the settings store, the option file and the command line; the engine reads and
// writes options by name through Args. Values live until the program ends: nothing here touches disk.
//
// Values read from outside the program (option text, the settings file) go through SetIntFrom and
// SetStringFrom, which keep a value that does not suit the option out: an integer outside the option's
// declared range, or a value of the other kind for an option that so far has a value of one kind only
// (a default, for example). Such a value is reported, naming the option and where it came from, and
// the option keeps what it had. Code that sets an option is trusted and never checked.
class OptionStore {
public:
    virtual ~OptionStore() = default;

    // The integer option of that name; false when there is none. A text option of the same name does not
    // count: integer and text options of one name are two options that never meet.
    virtual bool FindInt(const char* name, int32_t* value) const = 0;
    // The text option of that name; false when there is none (an integer option of the name does not count).
    virtual bool FindString(const char* name, String* value) const = 0;
    // Stores or overwrites the option.
    virtual void SetInt(const char* name, int32_t value) = 0;
    virtual void SetString(const char* name, const String& value) = 0;

    // The words of the command line (level names and switches); a store without a command line has none.
    virtual int32_t WordCount() const { return 0; }
    // The word at an index below WordCount.
    virtual const String& Word(int32_t index) const;
    // Whether the command line set the option: what the user typed wins over what the program would
    // derive from other options. A store without a command line answers false.
    virtual bool TypedOnCommandLine(const char*) const { return false; }

    // Declares the values an integer option may take from outside sources (both ends included).
    void SetIntRange(const char* name, int32_t least, int32_t most);
    // The declared range of the option; false when it has none.
    bool FindIntRange(const char* name, int32_t* least, int32_t* most) const;

    // Stores an option read from a source, when the value suits the option (see above). where names
    // the source in the message ("the command line", "line 3 of the option file '...'"). False, with a
    // message, when the value is refused.
    bool SetIntFrom(const char* name, int32_t value, const char* where);
    bool SetStringFrom(const char* name, const String& value, const char* where);

    // Stores the options of option-file text into this store, through SetIntFrom and SetStringFrom, by
    // these rules; source names the text in messages, and when numberLines is set the messages give the
    // line as well. Always true.
    // - A line ends at CR or LF (a run of them is one line end); a line starting with byte 0xFF ends the
    //   text. There are no comments.
    // - The line splits at every '=' (empty pieces dropped): the first piece is the name, the second the
    //   value, further pieces are ignored. Fewer than two pieces, or an empty one, set nothing; a name
    //   followed by '=' and nothing else is reported.
    // - Double quotes are removed from the name; its blanks stay.
    // - A value with no double quote loses every blank and tab and must then be a whole decimal number
    //   that fits 32 bits (an optional sign and digits, nothing else); any other value is reported and
    //   stores nothing. A value with double quotes is cut to the text between the first and the last
    //   one; it then starts with a quote, loses all quotes and is stored as text. A value with one
    //   double quote only is reported and stores nothing.
    // - A line holding a NUL byte sets nothing and is reported with the source's name and its line
    //   number: the NUL would cut the name, or be dropped from the value, and set another option or value
    //   than the one written.
    bool ParseOptionText(const char* bytes, uint32_t length, const char* source = "option text",
                         bool numberLines = true);

private:
    struct IntRange {
        int32_t least;
        int32_t most;
    };
    Map<String, IntRange> m_ranges;
};

// A store that keeps the options in memory, the integer options and the text options in maps of their
// own: an option-file line that gives a text option an unquoted value sets an integer option of that name
// and leaves the text alone. Names are compared exactly.
class MemoryOptionStore : public OptionStore {
public:
    bool FindInt(const char* name, int32_t* value) const override;
    bool FindString(const char* name, String* value) const override;
    void SetInt(const char* name, int32_t value) override;
    void SetString(const char* name, const String& value) override;

    // Integer and text options together.
    int32_t Count() const { return m_ints.Count() + m_texts.Count(); }
    // The names of every option that has a value, integer and text.
    void Names(Array<String>& names) const;
    void Clear()
    {
        m_ints.Clear();
        m_texts.Clear();
    }

private:
    Map<String, int32_t> m_ints;
    Map<String, String> m_texts;
};

} // namespace vyk

// The options as the rest of the program reads them: by name, with a default for a missing option.
class Args {
public:
    static int32_t GetInt(const char* name, int32_t defaultValue);
    static void SetInt(const char* name, int32_t value);
    static vyk::String GetString(const char* name, const vyk::String& defaultValue);
    static void SetString(const char* name, const vyk::String& value);

    // The default of string options that have none of their own.
    static const vyk::String EmptyString;

    static int32_t WordCount();
    // The command-line word at the index; the empty string for an index out of range.
    static const vyk::String& Word(int32_t index);
    // Whether one of the command-line words equals the text exactly.
    static bool HasSwitch(const vyk::String& text);
    // Whether the command line set the option (see OptionStore::TypedOnCommandLine).
    static bool TypedOnCommandLine(const char* name);

    // Stores the options of option-file text (name=value lines, see OptionStore::ParseOptionText) into
    // the installed store. Always true.
    static bool ParseOptionText(const char* bytes, uint32_t length, const char* source = "option text");

    // Installs the store that the options come from (not owned) and answers the one it replaces; null
    // puts back the program's own store in memory.
    static vyk::OptionStore* SetStore(vyk::OptionStore* store);
    static vyk::OptionStore& Store();
};
