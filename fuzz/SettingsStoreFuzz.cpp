// Feeds arbitrary bytes to the settings store as the contents of its file. Whatever they hold, the reader
// must never read past the text, and what it kept must survive the store's own round trip: the text the
// store saves reads back without a single line refused, into a store that saves the very same text (the
// same keys, with the same values in the same order). Every value it kept must also be found again by its
// key and name.

#include "fuzz/FuzzSupport.h"
#include "platform/store/SettingsStore.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace SettingsStoreFuzz {

namespace {

using vyk::SettingsStore;

// Counts the lines printed while it is the primary log: the reader reports each line it refuses.
class CountingLog : public fuzz::SilentLog {
public:
    void Write(const char*) override { ++lines; }
    int lines = 0;
};

// The key names of a store, read back from the text it saves: a key opens with a line "[name]", and no
// value line starts with '['.
void CheckEveryValueIsFound(const SettingsStore& store, const vyk::String& saved)
{
    for (uint32_t start = 0; start < saved.Length();) {
        uint32_t end = saved.FindCText("\n", start);
        if (end == vyk::String::kNotFound)
            end = saved.Length();
        if (saved[start] == '[') {
            const vyk::String key = vyk::String::Substring(saved, start + 1, end - start - 2);
            const vyk::Array<SettingsStore::Value>* values = store.Values(key.CText());
            if (!values)
                __builtin_trap();
            for (const SettingsStore::Value& value : *values) {
                const char* name = value.name.CText();
                uint32_t dword = 0;
                vyk::String text;
                std::string bytes(value.bytes.Length(), '\0');
                bool found = false;
                if (value.kind == SettingsStore::kDword)
                    found = store.QueryDword(key.CText(), name, &dword) && dword == value.dword;
                else if (value.kind == SettingsStore::kText)
                    found = store.QueryText(key.CText(), name, &text) && text == value.bytes;
                else
                    found = store.QueryBinary(key.CText(), name, bytes.data(), uint32_t(bytes.size())) &&
                            std::memcmp(bytes.data(), value.bytes.CText(), bytes.size()) == 0;
                if (!found)
                    __builtin_trap();
            }
        }
        start = end + 1;
    }
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    if (size > 1 << 20)
        return 0;
    SettingsStore first(vyk::String::FromText("fuzz.reg"));
    first.LoadText(vyk::String::FromTextLen(reinterpret_cast<const char*>(data), uint32_t(size)));
    const vyk::String saved = first.SaveText();
    CheckEveryValueIsFound(first, saved);

    CountingLog refusals;
    vyk::DebugLog::SetPrimary(&refusals);
    SettingsStore second(vyk::String::FromText("fuzz.reg"));
    second.LoadText(saved);
    fuzz::SilenceDebugLog();
    if (refusals.lines != 0 || !(second.SaveText() == saved))
        __builtin_trap();
    return 0;
}

} // namespace SettingsStoreFuzz
