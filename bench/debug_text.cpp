// The debug text's layout a frame: 40 lines of 80 characters laid out by a pixmap font into glyph
// rectangles, beside a plain loop over the same font metrics (a table of the glyphs by character, the
// texture's sides inverted once) writing the same rectangles into memory from malloc. The setup checks
// that both give the same rectangles. The font is the one the game's debug text uses: 95 printable
// characters in a 256 by 256 pixmap.

#include "tests/support/FakePixmap.h"
#include "vykRender/font/PixmapFont.h"

#include "bench/PeerMemory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory_resource>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLines = 40;
constexpr int32_t kColumns = 80;
constexpr int32_t kSide = 256;

vyk::GlyphRect GlyphOf(char c)
{
    const int32_t i = c - ' ';
    return vyk::GlyphRect{float(i % 16 * 16), float(kSide - i / 16 * 16), float(6 + i % 5), 16.0f};
}

struct Setup {
    Setup() : font(new vyk::PixmapFont(new vyktest::FakePixmap(kSide, kSide, 0, true, false)))
    {
        font->spaceWidth = 6.0f;
        font->kerning = 1.0f;
        for (char c = '!'; c <= '~'; ++c)
            font->SetGlyph(c, GlyphOf(c));
        for (int32_t line = 0; line < kLines; ++line) {
            for (int32_t column = 0; column < kColumns; ++column)
                text += char(' ' + (line * 7 + column * 13) % 95);
            text += '\n';
        }
    }
    vyk::RefCountPtr<vyk::PixmapFont> font;
    std::string text;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// The peer: the font's metrics in a table by character, and multiplications by the inverted sides.
struct PlainFont {
    PlainFont()
    {
        for (int32_t c = 0; c < 256; ++c) {
            has[c] = c > ' ' && c <= '~';
            if (has[c])
                glyphs[c] = GlyphOf(char(c));
        }
    }
    void Layout(float x, float y, float lineHeight, float scale, const char* text,
                std::pmr::vector<vyk::GlyphQuad>& out) const
    {
        const float toU = 1.0f / float(kSide);
        const float toV = 1.0f / float(kSide);
        const float startX = x;
        for (const char* at = text; *at; ++at) {
            const auto c = static_cast<unsigned char>(*at);
            if (c == '\n') {
                x = startX;
                y += lineHeight;
            } else if (!has[c]) {
                x += 6.0f * scale;
            } else {
                const vyk::GlyphRect& g = glyphs[c];
                out.push_back(vyk::GlyphQuad{x, y - lineHeight, x + g.width * scale, y, g.x * toU,
                                             (g.y - g.height) * toV, (g.x + g.width) * toU, g.y * toV});
                x += (1.0f + g.width) * scale;
            }
        }
    }
    vyk::GlyphRect glyphs[256];
    bool has[256];
};

bool SameQuads()
{
    Setup& s = TheSetup();
    vyk::Array<vyk::GlyphQuad> ours;
    s.font->LayoutText(8, 16, 12, 1, s.text.c_str(), ours);
    std::pmr::vector<vyk::GlyphQuad> peer(bench::PeerMemory());
    PlainFont().Layout(8, 16, 12, 1, s.text.c_str(), peer);
    return size_t(ours.Count()) == peer.size() &&
           std::memcmp(ours.begin(), peer.data(), sizeof(vyk::GlyphQuad) * peer.size()) == 0;
}

void LayoutText(benchmark::State& state)
{
    if (!SameQuads()) {
        state.SkipWithError("the font and the plain loop lay the text out differently");
        return;
    }
    Setup& s = TheSetup();
    vyk::Array<vyk::GlyphQuad> quads;
    for (auto _ : state) {
        quads.Clear();
        s.font->LayoutText(8, 16, 12, 1, s.text.c_str(), quads);
        benchmark::DoNotOptimize(quads.begin());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kColumns);
}

void PlainLoop(benchmark::State& state)
{
    Setup& s = TheSetup();
    const PlainFont plain;
    std::pmr::vector<vyk::GlyphQuad> quads(bench::PeerMemory());
    for (auto _ : state) {
        quads.clear();
        plain.Layout(8, 16, 12, 1, s.text.c_str(), quads);
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kColumns);
}

BENCHMARK(LayoutText)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
