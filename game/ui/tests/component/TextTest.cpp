/*
 * Checks how a text splits its source into rows, measures them and places them when drawn. Parsing
 * happens on construction; measuring and drawing then go through a renderer of fixed character
 * width and line height, so expected positions can be worked out by hand. That renderer also
 * records the rows it is asked to draw, in order.
 */
#include "game/ui/component/Text.h"

#include "tests/support/FixedWidthTextRenderer.h"
#include "tests/support/TestText.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr float kChar = FixedWidthTextRenderer::kCharWidth;
constexpr float kLine = FixedWidthTextRenderer::kLineHeight;

// In the sources a doubled backslash is one real backslash, so "\\n" is two characters, a
// backslash and an n.
struct LayoutCase {
    const char* source;
    std::vector<std::string> rows;
    Text::Align align;
};

// Markers are removed wherever they stand, and a lone backslash or at sign stays as text. In
// "@@cc" the first at sign starts no marker, the next two characters do, and "@c" is left. A break
// at the end opens one more, empty row, and an empty source still has one row.
TEST(TextTest, SplitsRowsOnBackslashNOrMarkupAndCentresOnMarkup)
{
    const LayoutCase cases[] = {
        {"plain", {"plain"}, Text::Align::Left},
        {"", {""}, Text::Align::Left},
        {"one\\ntwo", {"one", "two"}, Text::Align::Left},
        {"@cone\\ntwo", {"one", "two"}, Text::Align::Centre},
        {"mid@cdle", {"middle"}, Text::Align::Centre},
        {"a\\n\\nb\\n", {"a", "", "b", ""}, Text::Align::Left},
        // A real line feed is a character of the row, not a break.
        {"a\nb", {"a\nb"}, Text::Align::Left},
        {"\\", {"\\"}, Text::Align::Left},
        {"@", {"@"}, Text::Align::Left},
        {"@@cc", {"@c"}, Text::Align::Centre},
        // A saved game's line: both markers.
        {"@cgame 1: crypt 50%@n1/2/2003 1:01:01pm", {"game 1: crypt 50%", "1/2/2003 1:01:01pm"}, Text::Align::Centre},
        {"a@nb\\nc", {"a", "b", "c"}, Text::Align::Left},
    };
    for (const LayoutCase& c : cases) {
        const Text text(S(c.source));
        std::vector<std::string> rows;
        for (int32_t i = 0; i < text.RowCount(); ++i)
            rows.push_back(Std(text.Row(i)));
        EXPECT_EQ(rows, c.rows) << c.source;
        EXPECT_EQ(text.GetAlign(), c.align) << c.source;
        // The source keeps its markers even though the rows lose them.
        EXPECT_EQ(Std(text.Source()), c.source);
    }
}

TEST(TextTest, MeasureTakesTheWidestRowAndOneLineHeightPerRow)
{
    FixedWidthTextRenderer renderer;
    // Three rows, the last one empty: the width comes from the five characters of "abcde", and the
    // empty row still adds a line height.
    Text text(S("ab\\nabcde\\n"));
    text.Measure(renderer);
    EXPECT_FLOAT_EQ(text.Width(), 5 * kChar);
    EXPECT_FLOAT_EQ(text.Height(), 3 * kLine);
}

TEST(TextTest, DrawPutsTheLastRowAtYAndEarlierRowsAbove)
{
    FixedWidthTextRenderer renderer;
    Text(S("top\\nmid\\nlast")).Draw(0.5f, -0.25f, renderer, vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_EQ(renderer.drawn.size(), 3u);
    EXPECT_EQ(renderer.drawn[0].text, "top");
    // Y grows upwards: with three rows, the first lies two line heights above the given y.
    EXPECT_FLOAT_EQ(renderer.drawn[0].y, -0.25f + 2 * kLine);
    EXPECT_FLOAT_EQ(renderer.drawn[1].y, -0.25f + kLine);
    EXPECT_FLOAT_EQ(renderer.drawn[2].y, -0.25f);
    for (const auto& row : renderer.drawn)
        EXPECT_FLOAT_EQ(row.x, 0.5f);
}

TEST(TextTest, CentredRowsAreEachCentredOnX)
{
    FixedWidthTextRenderer renderer;
    Text(S("@cab\\nabcd")).Draw(0.0f, 0.0f, renderer, vyk::Vec4{});
    ASSERT_EQ(renderer.drawn.size(), 2u);
    // Each row shifts left by half its own width: two characters give one, four give two.
    EXPECT_FLOAT_EQ(renderer.drawn[0].x, -kChar);
    EXPECT_FLOAT_EQ(renderer.drawn[1].x, -2 * kChar);
}

} // namespace
