// Feeds arbitrary text to the keyword-table text reader, as 8-bit text and as UTF-16 units. The
// tokenizer must end on every text without reading past it; a parsed table written out must read back
// to the same text, through the 8-bit form and through the UTF-16 form; and every symbol taken must be
// released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tables/KeywordTableTokenizer.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Every call consumes at least one unit or ends the statement or the table, so a text of n units needs
// fewer than 2n + 2 calls.
void WalkTokens(vyk::KeywordTableTokenizer& tokens, size_t length)
{
    size_t calls = 0;
    for (tokens.Start(); !tokens.EndOfTable(); ++calls) {
        if (calls > 2 * length + 2)
            abort();
        if (!tokens.NextToken())
            tokens.NextStatement();
    }
}

std::string Written(const vyk::KeywordTable& table)
{
    vyk::String text;
    table.WriteText(text, "\n", "\t");
    return std::string(text.CText(), text.Length());
}

void CheckRoundTrips(const vyk::KeywordTable& parsed)
{
    const std::string first = Written(parsed);
    vyk::KeywordTable again;
    again.ParseText(vyk::String::FromTextLen(first.data(), static_cast<uint32_t>(first.size())));
    if (Written(again) != first)
        abort();

    WString wide;
    again.WriteWideText(wide);
    vyk::KeywordTable fromWide;
    fromWide.ParseWideText(wide);
    if (Written(fromWide) != first)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();

    // The text in blocks of exactly its size, so that a read past the end is caught.
    std::unique_ptr<char[]> bytes(new char[size]);
    memcpy(bytes.get(), data, size);
    vyk::KeywordTableTokenizer narrowTokens(bytes.get(), static_cast<int32_t>(size), nullptr);
    WalkTokens(narrowTokens, size);

    const size_t unitCount = size / 2;
    std::unique_ptr<char16_t[]> units(new char16_t[unitCount]);
    memcpy(units.get(), data, unitCount * 2);
    vyk::KeywordTableTokenizer wideTokens(units.get(), static_cast<int32_t>(unitCount), nullptr);
    WalkTokens(wideTokens, unitCount);

    {
        vyk::KeywordTable table;
        table.ParseText(vyk::String::FromTextLen(bytes.get(), static_cast<uint32_t>(size)), "fuzz");
        CheckRoundTrips(table);

        WString wide;
        wide.Assign(units.get(), static_cast<int32_t>(unitCount));
        vyk::KeywordTable wideTable;
        wideTable.ParseWideText(wide, "fuzz");
        CheckRoundTrips(wideTable);
    }

    fuzz::CheckSymbolsReleased();
    return 0;
}
