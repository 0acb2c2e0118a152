#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

namespace vyk {
class TextRenderer;
struct Vec4;
} // namespace vyk

// A counted text laid out in rows. The markup "@c" centres the rows; the two characters backslash and n,
// and the markup "@n", break a row. Width and height are in the text renderer's normalised units and are valid after Measure.
class Text : public vyk::TaggedRefCount<vyk::AllocKind::Ui> {
public:
    enum class Align { Left, Centre };

    explicit Text(const vyk::String& text);

    // The widest row's width and the sum of the rows' heights in the renderer's current font.
    void Measure(const vyk::TextRenderer& renderer);
    // Draws the last row at y and each earlier row one row height above the next, each placed by its
    // alignment (a centred row is centred on x).
    void Draw(float x, float y, vyk::TextRenderer& renderer, const vyk::Vec4& colour) const;

    const vyk::String& Source() const { return m_source; }
    int32_t RowCount() const { return m_rows.Count(); }
    const vyk::String& Row(int32_t index) const { return m_rows[index]; }
    Align GetAlign() const { return m_align; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }

private:
    vyk::String m_source;
    vyk::Array<vyk::String> m_rows;
    Align m_align = Align::Left;
    float m_width = 0.0f;
    float m_height = 0.0f;
};
