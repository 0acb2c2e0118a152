#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// Where the configuration's named options live. The application frame fills a store, in order, from
// the game's defaults, the command line, the settings store and the option file; the engine reads and
// writes options by name through Args. Values live until the program ends: nothing here touches disk.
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

    // Stores the options of option-file text into this store, through SetInt and SetString, by these
    // rules. Always true.
    // - A line ends at CR or LF (a run of them is one line end); a line starting with byte 0xFF ends the
    //   text. There are no comments.
    // - The line splits at every '=' (empty pieces dropped): the first piece is the name, the second the
    //   value, further pieces are ignored. Fewer than two pieces, or an empty one, set nothing.
    // - Double quotes are removed from the name; its blanks stay.
    // - A value with no double quote loses every blank and tab and stores its leading decimal integer (0
    //   when there is none). A value with double quotes is cut to the text between the first and the last
    //   one; it then starts with a quote, loses all quotes and is stored as text.
    // - A line holding a NUL byte sets nothing and is reported with the source's name and its line
    //   number: the NUL would cut the name, or be dropped from the value, and set another option or value
    //   than the one written.
    bool ParseOptionText(const char* bytes, uint32_t length, const char* source = "option text");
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

    // Stores the options of option-file text (name=value lines, see OptionStore::ParseOptionText) into
    // the installed store. Always true.
    static bool ParseOptionText(const char* bytes, uint32_t length, const char* source = "option text");

    // Installs the store that the options come from (not owned) and answers the one it replaces; null
    // puts back the program's own store in memory.
    static vyk::OptionStore* SetStore(vyk::OptionStore* store);
    static vyk::OptionStore& Store();
};
