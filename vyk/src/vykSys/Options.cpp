/*
 * Keeps named options in memory and gives the program static access to them through Args. Each
 * Args call goes to the store installed with SetStore, or to a built-in one when none is
 * installed. An option holds either an integer or a text, and reading it as the other kind
 * converts it on each call without changing what is stored.
 */
#include "vykSys/Options.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vyk {

namespace {

// Decimal text, with an optional sign, that fits 32 bits.
bool ParseInt(const String& text, int32_t* value)
{
    if (text.IsEmpty())
        return false;
    const char* begin = text.CText();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    const long long parsed = strtoll(begin, &end, 10);
    // The end check rejects trailing characters, as in "12x". The range check rejects 3000000000,
    // which fits long long but not int32_t. On failure value is left untouched.
    if (errno != 0 || end != begin + text.Length() || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

} // namespace

bool MemoryOptionStore::FindInt(const char* name, int32_t* value) const
{
    auto found = m_options.Find(String::FromText(name));
    if (found == m_options.end())
        return false;
    const Option& option = found->second;
    if (!option.isInt)
        return ParseInt(option.text, value);
    *value = option.intValue;
    return true;
}

bool MemoryOptionStore::FindString(const char* name, String* value) const
{
    auto found = m_options.Find(String::FromText(name));
    if (found == m_options.end())
        return false;
    const Option& option = found->second;
    if (option.isInt)
        value->Format(11, "%d", option.intValue);
    else
        *value = option.text;
    return true;
}

void MemoryOptionStore::SetInt(const char* name, int32_t value)
{
    // Indexing creates a missing entry. Both setters reset the field of the other kind, so no old
    // value stays behind.
    Option& option = m_options[String::FromText(name)];
    option.isInt = true;
    option.intValue = value;
    option.text = String();
}

void MemoryOptionStore::SetString(const char* name, const String& value)
{
    Option& option = m_options[String::FromText(name)];
    option.isInt = false;
    option.intValue = 0;
    option.text = value;
}

} // namespace vyk

namespace {

vyk::OptionStore* g_store = nullptr;

} // namespace

const vyk::String Args::EmptyString;

vyk::OptionStore& Args::Store()
{
    // Constructed on the first call, so it is ready even for code that runs during static
    // initialization.
    static vyk::MemoryOptionStore programStore;
    return g_store ? *g_store : programStore;
}

vyk::OptionStore* Args::SetStore(vyk::OptionStore* store)
{
    // Never null: with nothing installed, this is the built-in store, and passing it back later
    // restores the same behaviour.
    vyk::OptionStore* previous = &Store();
    g_store = store;
    return previous;
}

int32_t Args::GetInt(const char* name, int32_t defaultValue)
{
    // Left unset, because it is read only when FindInt returns true; a store must therefore write
    // it in that case.
    int32_t value;
    return Store().FindInt(name, &value) ? value : defaultValue;
}

void Args::SetInt(const char* name, int32_t value)
{
    Store().SetInt(name, value);
}

vyk::String Args::GetString(const char* name, const vyk::String& defaultValue)
{
    vyk::String value;
    return Store().FindString(name, &value) ? value : defaultValue;
}

void Args::SetString(const char* name, const vyk::String& value)
{
    Store().SetString(name, value);
}
