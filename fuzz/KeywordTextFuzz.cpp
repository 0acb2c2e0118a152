// Feeds arbitrary text to the keyword-table text reader, as 8-bit text and as UTF-16 units. The
// tokenizer must end on every text without reading past it; a parsed table written out must read back
// to the same text, through the 8-bit form and through the UTF-16 form; and every symbol taken must be
// released again, but for names pinned at the reference cap, which the engine keeps on purpose.
//
// The seeds (corpus/KeywordTextFuzz) are written by the target through the table's own text writer: run
// it with the environment variable VYK_KEYWORD_TEXT_SEEDS naming a folder. The large ones hold thousands
// of fields, and one name as many times as pins it, the inputs on which the reader's faults of size
// showed.

#include "fuzz/FuzzSupport.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tables/KeywordTableTokenizer.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace KeywordTextFuzz {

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

void WriteTable(const char* folder, const char* name, const vyk::KeywordTable& table)
{
    fuzz::WriteSeed(folder, name, Written(table));
}

void WriteSeeds(const char* folder)
{
    vyk::KeywordTable many;
    const char16_t units[] = u"wide \u20AC text";
    WString wide;
    wide.Assign(units, static_cast<int32_t>(std::size(units)) - 1);
    for (int i = 0; i < 4000; ++i) {
        const vyk::Symbol name = vyk::Symbol::FromString(vyk::String::FromText(("field" + std::to_string(i)).c_str()));
        switch (i % 6) {
        case 0: many.SetInt32(name, i * 7919); break;
        case 1: many.SetFloat(name, float(i) / 7.0f); break;
        case 2: many.SetString(name, vyk::String::FromText(("text " + std::to_string(i)).c_str())); break;
        case 3: many.SetWString(name, wide); break;
        case 4: {
            const int16_t values[] = {int16_t(i), -1, 300, int16_t(-i)};
            many.SetInt16s(name, std::begin(values), std::end(values));
            break;
        }
        case 5: many.SetSymbol(name, vyk::Symbol::FromText("shared")); break;
        }
    }
    WriteTable(folder, "many-fields", many);

    // One name more often than its reference count can say: the name is pinned.
    const std::vector<vyk::Symbol> same(16400, vyk::Symbol::FromText("again"));
    vyk::KeywordTable pinned;
    pinned.SetSymbols(vyk::Symbol::FromText("names"), same.data(), same.data() + same.size());
    WriteTable(folder, "pinned-name", pinned);
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_KEYWORD_TEXT_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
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

} // namespace KeywordTextFuzz
