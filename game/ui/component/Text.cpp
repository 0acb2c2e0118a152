/*
 * Splits a text into rows once, at construction, then measures and draws those rows with a given
 * renderer. The constructor first strips the centring markup and then cuts at row breaks, so the
 * drawing code never meets either. Measure must run again if the renderer's font metrics change,
 * since it stores its results.
 */
#include "game/ui/component/Text.h"

#include "vykRender/device/TextRenderer.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>

namespace {

constexpr char kCentreMarkup[] = "@c";
// The two characters backslash and n, as string tables write a row break, and the markup that breaks a
// row in texts the game puts together (a saved game's menu line).
constexpr char kRowBreak[] = "\\n";
constexpr char kRowMarkup[] = "@n";
// Holds for all three markers above; both loops skip this many characters after a match.
constexpr uint32_t kMarkupLength = 2;

} // namespace

Text::Text(const vyk::String& text) : m_source(text), m_rows(vyk::AllocKind::Ui)
{
    vyk::String plain;
    uint32_t start = 0;
    // A result at or past the text's length means no match and ends the loop. For "@cAB@nCD" this
    // leaves "AB@nCD", centred, and the next loop makes the rows "AB" and "CD".
    for (uint32_t found; (found = text.FindCText(kCentreMarkup, start)) < text.Length(); start = found + kMarkupLength) {
        plain.AppendSubstring(text, start, found - start);
        m_align = Align::Centre;
    }
    plain.AppendSubstring(text, start, text.Length() - start);

    start = 0;
    const auto nextBreak = [&plain](uint32_t from) {
        return std::min(plain.FindCText(kRowBreak, from), plain.FindCText(kRowMarkup, from));
    };
    for (uint32_t found; (found = nextBreak(start)) < plain.Length(); start = found + kMarkupLength)
        m_rows.Add(vyk::String::Substring(plain, start, found - start));
    // The remainder is added even when empty, so there is at least one row.
    m_rows.Add(vyk::String::Substring(plain, start, plain.Length() - start));
}

void Text::Measure(const vyk::TextRenderer& renderer)
{
    m_width = 0.0f;
    for (const vyk::String& row : m_rows) {
        float width = 0.0f;
        float height = 0.0f;
        renderer.MeasureText(&width, &height, row.CText());
        m_width = std::max(m_width, width);
    }
    m_height = renderer.GetLineHeight() * float(m_rows.Count());
}

void Text::Draw(float x, float y, vyk::TextRenderer& renderer, const vyk::Vec4& colour) const
{
    const float rowHeight = renderer.GetLineHeight();
    for (int32_t i = 0; i < m_rows.Count(); ++i) {
        const char* row = m_rows[i].CText();
        float rowX = x;
        if (m_align == Align::Centre) {
            float width = 0.0f;
            float height = 0.0f;
            renderer.MeasureText(&width, &height, row);
            rowX -= width * 0.5f;
        }
        // The last row sits at y and earlier rows at larger values: three rows of height 10 get
        // offsets 20, 10 and 0.
        renderer.DrawTextColoured(rowX, y + rowHeight * float(m_rows.Count() - 1 - i), colour, row);
    }
}
