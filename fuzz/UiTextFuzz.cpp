// Feeds a string table's text to the UI's formatted texts and to Text's layout. The first byte picks one
// of the argument lists the code can pass, the second the buffer size, the third how many of the next
// bytes are argument kinds to check the text against on their own; the rest is the table's text. A text
// whose conversions do not match its arguments must never be formatted; no layout may read out of bounds.

#include "fuzz/FuzzSupport.h"
#include "game/ui/component/FormatCheck.h"
#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "tests/support/FixedWidthTextRenderer.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <string>

namespace UiTextFuzz {

namespace {

// Formats the table's "text" with one of a fixed set of argument lists.
vyk::RefCountPtr<Text> Format(const vyk::StringTable* table, uint8_t pick, int32_t size)
{
    switch (pick % 6) {
    case 0:
        return UI::GetFormattedText(table, "text", size, "");
    case 1:
        return UI::GetFormattedText(table, "text", size, "d", 42);
    case 2:
        return UI::GetFormattedText(table, "text", size, "s", "name");
    case 3:
        return UI::GetFormattedText(table, "text", size, "ds", -7, "two");
    case 4:
        return UI::GetFormattedText(table, "text", size, "fd", 1.5, 3);
    default:
        return UI::GetFormattedText(table, "text", size, "dsdf", 1, "x", 2, 0.25);
    }
}

void Lay(const vyk::String& source)
{
    FixedWidthTextRenderer renderer;
    Text text(source);
    text.Measure(renderer);
    text.Draw(0.0f, 0.0f, renderer, vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
    if (int32_t(renderer.drawn.size()) != text.RowCount())
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    if (size >= 3) {
        const uint8_t pick = data[0];
        const int32_t bufferSize = int32_t(data[1]) * 4 - 64;
        const size_t kindCount = std::min<size_t>(data[2] % 8, size - 3);
        std::string kinds;
        for (size_t i = 0; i < kindCount; ++i)
            kinds += "dfsx"[data[3 + i] % 4];
        const std::string body(reinterpret_cast<const char*>(data) + 3 + kindCount, size - 3 - kindCount);
        const vyk::String value = vyk::String::FromTextLen(body.data(), uint32_t(body.size()));
        FormatMatchesArguments(value.CText(), kinds.c_str());
        {
            vyk::KeywordTable keywords;
            keywords.SetString(vyk::Symbol::FromText("text"), value);
            vyk::RefCountPtr<vyk::StringTable> table(new vyk::StringTable(keywords, vyk::Symbol::FromText("ui/fuzz"),
                                                                          nullptr));
            const vyk::RefCountPtr<Text> text = Format(table.Get(), pick, bufferSize);
            Lay(text->Source());
        }
        Lay(value);
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace UiTextFuzz
