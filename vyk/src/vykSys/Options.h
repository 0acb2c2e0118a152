#pragma once

#include "vykSys/Map.h"
#include "vykSys/String.h"

#include <cstdint>

namespace vyk {

// Where the configuration's named options live. The application frame fills a store, in order, from
// the game's defaults, the command line, the settings store and the option file; the engine reads and
// writes options by name through Args. Values live until the program ends: nothing here touches disk.
class OptionStore {
public:
    virtual ~OptionStore() = default;

    // The integer value of the option; false when there is none, or when its text is not an integer.
    virtual bool FindInt(const char* name, int32_t* value) const = 0;
    // The text of the option (an integer option reads as its decimal text); false when there is none.
    virtual bool FindString(const char* name, String* value) const = 0;
    // Stores or overwrites the option.
    virtual void SetInt(const char* name, int32_t value) = 0;
    virtual void SetString(const char* name, const String& value) = 0;
};

// A store that keeps the options in memory, each either an integer or a text. Names are compared
// exactly.
class MemoryOptionStore : public OptionStore {
public:
    bool FindInt(const char* name, int32_t* value) const override;
    bool FindString(const char* name, String* value) const override;
    void SetInt(const char* name, int32_t value) override;
    void SetString(const char* name, const String& value) override;

    int32_t Count() const { return m_options.Count(); }
    void Clear() { m_options.Clear(); }

private:
    struct Option {
        bool isInt = false;
        int32_t intValue = 0;
        String text;
    };

    Map<String, Option> m_options;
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

    // Installs the store that the options come from (not owned) and answers the one it replaces; null
    // puts back the program's own store in memory.
    static vyk::OptionStore* SetStore(vyk::OptionStore* store);
    static vyk::OptionStore& Store();
};
