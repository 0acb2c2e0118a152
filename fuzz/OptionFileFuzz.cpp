// Feeds arbitrary bytes to the readers of the program's options: as the text of an option file, and as
// a command line, split at NUL bytes into the arguments of main. Every option a line sets (a word of the
// command line is read as option-file text) must read back as it was set, a text option without double
// quotes; a line sets at most one; an option written back as an option-file line must parse to the same
// value.

#include "fuzz/FuzzSupport.h"
#include "vykApp/system/PosixArgs.h"
#include "vykSys/containers/Array.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace OptionFileFuzz {

namespace {

// A store that checks every option right after it is set.
template <typename Store>
class CheckedStore : public Store {
public:
    using Store::Store;

    void SetInt(const char* name, int32_t value) override
    {
        Store::SetInt(name, value);
        ++sets;
        int32_t back = 0;
        if (!this->FindInt(name, &back) || back != value)
            abort();
        char line[32];
        snprintf(line, sizeof line, "=%d", static_cast<int>(value));
        CheckWrittenBack(name, line, [&](vyk::MemoryOptionStore& again) {
            return again.FindInt(name, &back) && back == value;
        });
    }

    void SetString(const char* name, const vyk::String& value) override
    {
        Store::SetString(name, value);
        ++sets;
        vyk::String back;
        if (!this->FindString(name, &back) || back != value || value.FindCText("\"", 0) != vyk::String::kNotFound)
            abort();
        const std::string line = "=\"" + std::string(value.CText(), value.Length()) + "\"";
        CheckWrittenBack(name, line, [&](vyk::MemoryOptionStore& again) {
            return again.FindString(name, &back) && back == value;
        });
    }

    size_t sets = 0;

private:
    // The option as the line "name=value" read into a store of its own. A name starting with byte 0xFF
    // cannot start a line: it would end the text.
    template <typename Check>
    static void CheckWrittenBack(const char* name, const std::string& valuePart, Check check)
    {
        if (*name == '\0' || static_cast<unsigned char>(*name) == 0xFF)
            return;
        const std::string line = name + valuePart;
        vyk::MemoryOptionStore again;
        again.ParseOptionText(line.data(), static_cast<uint32_t>(line.size()));
        if (again.Count() != 1 || !check(again))
            abort();
    }
};

// One more than the line ends: the most lines a text of words can hold.
size_t LineBound(const char* text, size_t size)
{
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += text[i] == '\n' || text[i] == '\r';
    return lines;
}

void ReadAsOptionFile(const char* text, size_t size)
{
    CheckedStore<vyk::MemoryOptionStore> store;
    store.ParseOptionText(text, static_cast<uint32_t>(size));
    if (store.sets > LineBound(text, size))
        abort();
}

void ReadAsCommandLine(const char* text, size_t size)
{
    // The arguments of main: the program, then the NUL-separated pieces (the last one is cut at the end).
    const std::string bytes(text, size);
    std::vector<const char*> argv = {"ashgrave2"};
    for (size_t at = 0; at < bytes.size(); at += strlen(bytes.c_str() + at) + 1)
        argv.push_back(bytes.c_str() + at);

    CheckedStore<vyk::PosixArgs> args(static_cast<int>(argv.size()), argv.data(), "Fuzz");
    args.ReadCommandLine();
    const size_t words = static_cast<size_t>(args.WordCount());
    if (words > size || args.sets > words + LineBound(text, size))
        abort();
    // Words are split at quotes, but for options ("-Name=value"), which keep theirs.
    for (int32_t i = 0; i < args.WordCount(); ++i) {
        const vyk::String& word = args.Word(i);
        const bool option = word.Length() > 0 && word[0] == '-' && word.FindCText("=", 0) != vyk::String::kNotFound;
        if (word.IsEmpty() || (!option && word.FindCText("\"", 0) != vyk::String::kNotFound))
            abort();
    }
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    // The text in a block of exactly its size, so that a read past the end is caught.
    std::vector<char> text(data, data + size);
    ReadAsOptionFile(text.data(), size);
    ReadAsCommandLine(text.data(), size);
    return 0;
}

} // namespace OptionFileFuzz
