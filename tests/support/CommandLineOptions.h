#pragma once

#include "vykSys/debug/Options.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <vector>

// Options for one test, with the command-line words it names.
class CommandLineOptions : public vyk::MemoryOptionStore {
public:
    int32_t WordCount() const override { return int32_t(words.size()); }
    const vyk::String& Word(int32_t index) const override { return words[size_t(index)]; }

    std::vector<vyk::String> words;
};

// Command-line options that Args reads while the scope lives; the store before comes back at its end.
class ScopedCommandLineOptions : public CommandLineOptions {
public:
    ScopedCommandLineOptions() : m_previous(Args::SetStore(this)) {}
    ~ScopedCommandLineOptions() override { Args::SetStore(m_previous); }
    ScopedCommandLineOptions(const ScopedCommandLineOptions&) = delete;
    ScopedCommandLineOptions& operator=(const ScopedCommandLineOptions&) = delete;

private:
    vyk::OptionStore* m_previous;
};
