/*
 * Checks how pixmap fonts are found, loaded, refused and laid out as quads. Fonts arrive by two
 * ways: AddFont puts a description into the fake file system for GetFont to find and cook, while
 * LoadChunk cooks the description itself and hands the chunk straight to the manager's Load, which
 * lets a test damage it or skip the validity check. Both need the texture a description names, or
 * else the default one. What a load complains about is read back from the log the fixture shares
 * with the texture tests.
 */
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/tests/texture/TextureFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using texturetest::Tga;
using vyk::GlyphQuad;
using vyk::GlyphRect;
using vyk::PixmapFont;
using vyk::RefCountPtr;

// Adds a font manager on top of the texture fixture, whose fake files, texture manager and log the
// tests use directly.
class PixmapFontTest : public texturetest::TextureTest {
protected:
    void SetUp() override
    {
        // The base goes up first and comes down last, so the font manager lives wholly within the
        // time of the texture set-up it draws on.
        TextureTest::SetUp();
        fonts = vyk::CreatePixmapFontManager(S("main"));
        // A texture 32 pixels wide and 256 high.
        AddTexture("fonts/small", Tga(2, 16, 32, 256));
    }
    void TearDown() override
    {
        // The test's own font pointers are gone by now, since the test body has ended before
        // TearDown runs.
        vyk::DestroyPixmapFontManager();
        TextureTest::TearDown();
    }

    void AddFont(const char* name, const std::string& text)
    {
        // Nothing is parsed here; a faulty description shows up at the GetFont call that asks for
        // it. Adding the same name again replaces the text.
        files.backEnd->files[Path(vyk::kResourceFont, name)] = text;
    }
    static std::string Font(const std::string& texture, const std::string& glyphs)
    {
        // The layout tests count with these metrics: at scale 1 a glyph advances by its width plus
        // 1, a space by 4.
        return "texture " + texture + "\nbase_height 16\nkerning 1\nleading 2\nspace_width 4\n" + glyphs;
    }

    // The texfont chunk of the description, loaded as the named font.
    RefCountPtr<PixmapFont> LoadChunk(const std::string& text, const char* name, size_t cut = 0)
    {
        // IsValid is not asked, so a description GetFont would turn away still becomes a chunk and
        // meets the loader's own checks.
        vyk::FontDescription description;
        description.Parse(text.data(), text.size());
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Debug);
        vyk::ResourceOutput output(&memory, &symbols);
        description.Write(output);
        const vyk::DataBuffer written = memory.Written();
        // Cutting takes bytes off the end while the header keeps the full size, so the chunk
        // promises more than the input holds.
        vyk::MemResourceInput input(written.Data(), int32_t(written.Size() - cut));
        // The chunk names its texture by symbol number, so the reader must use the very table the
        // writer filled. The table is a local and lasts through the Load below.
        input.SetSymbolTableShared(&symbols);
        return static_cast<PixmapFont*>(fonts->Load(input, S(name)));
    }

    // Not owned through this pointer: the manager is made in SetUp and ended by
    // DestroyPixmapFontManager.
    vyk::PixmapFontManager* fonts = nullptr;
};

// A missing glyph compares as different, so a failed lookup fails the expectation instead of
// crashing. Exact comparison is fine here because the tests use whole numbers.
bool SameRect(const GlyphRect* glyph, GlyphRect want)
{
    return glyph && glyph->x == want.x && glyph->y == want.y && glyph->width == want.width
        && glyph->height == want.height;
}

TEST_F(PixmapFontTest, GetFontCooksTheDescriptionAndFlipsYAgainstTheTexture)
{
    AddFont("ui/small", Font("fonts/small", "char A 0 0 8 16\nchar B 8 100 8 16\n"));
    RefCountPtr<PixmapFont> font = fonts->GetFont(S("ui/small"));
    ASSERT_TRUE(font);
    EXPECT_STREQ(font->GetName().CText(), "ui/small");
    EXPECT_STREQ(font->GetPixmap()->GetName().CText(), "fonts/small");
    EXPECT_FLOAT_EQ(font->baseHeight, 16.0f);
    EXPECT_FLOAT_EQ(font->kerning, 1.0f);
    EXPECT_FLOAT_EQ(font->leading, 2.0f);
    EXPECT_FLOAT_EQ(font->spaceWidth, 4.0f);
    // A description counts y down from the top of the texture, the font counts up from the bottom:
    // 256 - 0 is 256 and 256 - 100 is 156. The y kept is the glyph's top edge, so its bottom lies
    // at y less height.
    EXPECT_TRUE(SameRect(font->GetGlyph('A'), {0, 256, 8, 16}));
    EXPECT_TRUE(SameRect(font->GetGlyph('B'), {8, 156, 8, 16}));
    // The description lacks upper_case_only, so the small letter gets nothing from 'A'.
    EXPECT_FALSE(font->GetGlyph('a'));

    // A glyph at the top of the texture spans v from 240/256 to 1.
    vyk::Array<GlyphQuad> quads(vyk::AllocKind::Debug);
    font->LayoutText(0, 0, 16, 1, "A", quads);
    ASSERT_EQ(quads.Count(), 1);
    EXPECT_FLOAT_EQ(quads[0].v0, 240.0f / 256.0f);
    EXPECT_FLOAT_EQ(quads[0].v1, 1.0f);
    // Across, nothing is flipped: the right edge is (0 + 8) / 32.
    EXPECT_FLOAT_EQ(quads[0].u1, 8.0f / 32.0f);

    // Listed: asked again, in either spelling, the same font comes back without the file.
    files.backEnd->files.erase(Path(vyk::kResourceFont, "ui/small"));
    EXPECT_EQ(fonts->GetFont(S("ui/small")), font);
    EXPECT_EQ(fonts->GetFont(S("ui\\small")), font);
    // The manager's list does not keep a font alive. Once the last holder lets go, the font leaves
    // the list and Find gives null.
    font.Release();
    EXPECT_EQ(fonts->Find(S("ui/small")), nullptr);
}

TEST_F(PixmapFontTest, UpperCaseOnlyFontsLendUpperCaseGlyphsToLowerCase)
{
    RefCountPtr<PixmapFont> font = LoadChunk(Font("fonts/small", "upper_case_only\nchar A 0 0 8 16\n"
                                                                  "char B 8 0 8 16\nchar b 16 0 8 16\n"),
                                             "upper");
    ASSERT_TRUE(font);
    // 'a' has no line of its own and takes over the rectangle of 'A'.
    EXPECT_TRUE(SameRect(font->GetGlyph('a'), *font->GetGlyph('A')));
    // 'b' was given its own glyph at x 16, and that one wins over the loan from 'B' at x 8,
    // without a message about a second definition.
    EXPECT_TRUE(SameRect(font->GetGlyph('b'), {16, 256, 8, 16}));
    EXPECT_FALSE(log.Has({"already defined"}));
    RefCountPtr<PixmapFont> mixed = LoadChunk(Font("fonts/small", "char A 0 0 8 16\n"), "mixed");
    EXPECT_FALSE(mixed->GetGlyph('a'));
}

TEST_F(PixmapFontTest, GlyphsOutsideTheirTextureAreLeftOutWithOneMessage)
{
    // The texture is 32 by 256. B would end at 30 + 8 = 38 across, C at 250 + 16 = 266 down, and D
    // begins at -1, so A alone remains. The font is still made.
    RefCountPtr<PixmapFont> font = LoadChunk(
        Font("fonts/small", "char A 0 0 8 16\nchar B 30 0 8 16\nchar C 0 250 8 16\nchar D -1 0 4 4\n"), "wide");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GlyphCount(), 1);
    EXPECT_TRUE(font->GetGlyph('A'));
    int32_t messages = 0;
    // A match adds 1 and a miss 0; three glyphs are dropped, yet one line is expected for the
    // whole font.
    for (const std::string& line : log.lines)
        messages += line.find("glyphs outside its texture") != std::string::npos;
    EXPECT_EQ(messages, 1) << log.All();
    EXPECT_TRUE(log.Has({"'wide'", "fonts/small"}));
}

TEST_F(PixmapFontTest, AFontWithoutItsTextureDrawsFromTheDefaultOrIsNotMade)
{
    const std::string text = Font("fonts/none", "char A 0 0 500 500\n");
    // Must come before the default texture is added, for it shows that a font with no texture at
    // all is not made.
    EXPECT_FALSE(LoadChunk(text, "nothing"));

    AddTexture("$default", Tga(2, 24, 4, 4));
    RefCountPtr<vyk::Pixmap> fallback = manager->GetPixmap(S("$default"));
    RefCountPtr<PixmapFont> font = LoadChunk(text, "stand-in");
    ASSERT_TRUE(font);
    // Compared by address: the font holds the default pixmap itself, not another one of the same
    // name.
    EXPECT_EQ(font->GetPixmap(), fallback.Get());
    // Glyphs are not held against a texture they were not made for.
    EXPECT_TRUE(SameRect(font->GetGlyph('A'), {0, 4 - 0, 500, 500}));
}

TEST_F(PixmapFontTest, MissingOrInvalidDescriptionsGiveNoFont)
{
    EXPECT_FALSE(fonts->GetFont(S("absent")));
    EXPECT_FALSE(log.Has({"absent"})) << "a missing description is not reported";

    // The glyph's width is 0, so parsing drops it and the description is left without one. Unlike
    // a missing file, this is reported, with the file's name.
    AddFont("empty", Font("fonts/small", "char A 0 0 0 16\n"));
    EXPECT_FALSE(fonts->GetFont(S("empty")));
    EXPECT_TRUE(log.Has({"PixmapFontManager::ParseFontFile", "empty.fnt", "not a valid font description"}))
        << log.All();
}

TEST_F(PixmapFontTest, DamagedChunksGiveNoFontAndAMessage)
{
    const std::string text = Font("fonts/small", "char A 0 0 8 16\nchar B 8 0 8 16\n");
    // The whole chunk is 80 bytes. Without the last 4 the second glyph lacks its height.
    EXPECT_FALSE(LoadChunk(text, "cut", 4));
    EXPECT_TRUE(log.Has({"'cut'", "is damaged"})) << log.All();
    // Here 44 bytes remain: 40 up to the end of the glyph count and 4 of the first glyph, so the
    // glyph count promises far more than follows.
    EXPECT_FALSE(LoadChunk(text, "short", 36));
    EXPECT_TRUE(log.Has({"'short'", "is damaged"})) << log.All();
    // A chunk from elsewhere is held to the same metrics as a description.
    EXPECT_FALSE(LoadChunk("texture fonts/small\nbase_height 16\nchar A 0 0 8 16\n", "spaceless"));
    EXPECT_TRUE(log.Has({"'spaceless'", "is damaged"})) << log.All();

    const std::string bytes = "texfonx\0\x10\0\0\0\0\0\0\0";
    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    EXPECT_FALSE(fonts->Load(input, S("wrong")));
    EXPECT_TRUE(log.Has({"'wrong' is not a texfont chunk"})) << log.All();
    // None of the refused loads may leave an entry behind in the manager's list.
    EXPECT_EQ(fonts->Fonts().Count(), 0);
}

TEST_F(PixmapFontTest, LayoutAdvancesByGlyphKerningAndSpaceAndFallsBackToTheCaret)
{
    RefCountPtr<PixmapFont> font = LoadChunk(Font("fonts/small", "char A 0 0 8 16\nchar ^ 8 0 6 16\n"), "layout");
    ASSERT_TRUE(font);
    vyk::Array<GlyphQuad> quads(vyk::AllocKind::Debug);
    // Scale 2: A is 16 wide and advances 18, a space advances 8, '?' draws the caret (12 wide).
    font->LayoutText(10, 100, 20, 2, "A A\n?A", quads);
    // Neither the space nor the line end makes a quad, so indices count drawn characters and not
    // positions in the text.
    ASSERT_EQ(quads.Count(), 4);
    const struct {
        float left, right, top, bottom;
    } want[] = {{10, 26, 80, 100}, {36, 52, 80, 100}, {10, 22, 100, 120}, {24, 40, 100, 120}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quads[i].left, want[i].left);
        EXPECT_FLOAT_EQ(quads[i].right, want[i].right);
        EXPECT_FLOAT_EQ(quads[i].top, want[i].top);
        EXPECT_FLOAT_EQ(quads[i].bottom, want[i].bottom);
    }
    // The caret's picture starts at x 8; a quad taken from A would give 0.
    EXPECT_FLOAT_EQ(quads[2].u0, 8.0f / 32.0f);

    // Without a caret a character with no glyph advances like a space and draws nothing.
    RefCountPtr<PixmapFont> plain = LoadChunk(Font("fonts/small", "char A 0 0 8 16\n"), "plain");
    // Emptied so that the count below is that of this one call.
    quads.Clear();
    plain->LayoutText(0, 0, 20, 1, "?A", quads);
    ASSERT_EQ(quads.Count(), 1);
    // A plain space's advance of 4, with no kerning of 1 added.
    EXPECT_FLOAT_EQ(quads[0].left, 4.0f);
}

// Glyphs are kept by the character's byte, those of bytes 0x80 and up too; setting one again replaces it
// and counts once.
TEST(PixmapFontGlyphTest, EveryByteHasItsOwnGlyph)
{
    // A font can be made without a pixmap or a manager, which is why this test does without the
    // fixture.
    RefCountPtr<PixmapFont> font(new PixmapFont(nullptr));
    font->SetGlyph('A', {1, 2, 3, 4});
    font->SetGlyph('\xE9', {5, 6, 7, 8});
    font->SetGlyph('\xE9', {9, 10, 11, 12});
    EXPECT_EQ(font->GlyphCount(), 2);
    ASSERT_TRUE(font->GetGlyph('\xE9'));
    EXPECT_EQ(font->GetGlyph('\xE9')->x, 9.0f);
    EXPECT_EQ(font->GetGlyph('A')->width, 3.0f);
    // 0x69 is 0xE9 without its top bit; a table that kept just seven bits would find the wrong
    // glyph here.
    EXPECT_FALSE(font->GetGlyph('\x69'));
    EXPECT_FALSE(font->GetGlyph('\x80'));
    // Without a pixmap the quads have no texture coordinates.
    vyk::Array<GlyphQuad> quads(vyk::AllocKind::Debug);
    font->LayoutText(0, 10, 10, 1, "A\xE9", quads);
    ASSERT_EQ(quads.Count(), 2);
    // 'A' is 3 wide and a new font's kerning adds nothing, so the second glyph starts at 3.
    EXPECT_FLOAT_EQ(quads[1].left, 3.0f);
    EXPECT_EQ(quads[1].u1, 0.0f);
}

// The game's own data: its fonts and the stand-in texture, as tools/make_font.py wrote them, found where
// the game looks for them: PC textures in a "pc" folder under the PC texture extension ".dds".
TEST_F(PixmapFontTest, TheBundledFontsAndDefaultTextureLoad)
{
    // Has to come before the first call of Path, whose results for textures are checked below
    // against names in a "pc" folder ending in ".dds".
    vyk::ResourceManager::Instance()->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformPc, S(".dds"));
    const struct {
        vyk::ResourceType type;
        const char* name;
        const char* file;
    } bundled[] = {
        {vyk::kResourceFont, "debug", "assets/fonts/debug/debug.fnt"},
        {vyk::kResourceFont, "main", "assets/fonts/main/main.fnt"},
        {vyk::kResourceTexture, "fonts/debug", "assets/textures/fonts/pc/debug.dds"},
        {vyk::kResourceTexture, "$default", "pc/default.dds"},
    };
    for (const auto& entry : bundled) {
        // Opened as binary because line end translation would alter the bytes of the textures.
        std::ifstream in(std::string(VYK_GAME_DATA) + "/" + entry.file, std::ios::binary);
        ASSERT_TRUE(in) << entry.file;
        // Ties the file on disk to the place where the game asks for it; the fake file system then
        // serves the real bytes under that same path.
        ASSERT_EQ(Path(entry.type, entry.name), std::string("c:/game/data/") + entry.file);
        // The stream buffer iterators copy each byte as it is, white space included.
        files.backEnd->files[Path(entry.type, entry.name)] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    RefCountPtr<vyk::Pixmap> fallback = manager->GetPixmap(S("$default"));
    ASSERT_TRUE(fallback);
    EXPECT_STREQ(fallback->GetName().CText(), "$default");
    for (const char* name : {"debug", "main"}) {
        SCOPED_TRACE(name);
        RefCountPtr<PixmapFont> font = fonts->GetFont(S(name));
        ASSERT_TRUE(font);
        // Both fonts draw from one texture, so "main" must name "fonts/debug" too.
        EXPECT_STREQ(font->GetPixmap()->GetName().CText(), "fonts/debug");
        // ASCII gives 0x21 to 0x7E, which is 94. Latin-1 gives 0xA1 to 0xFF, which is 95, less the
        // soft hyphen and the 16 codes from 200 to 215, so 78.
        EXPECT_EQ(font->GlyphCount(), 94 + 78)
            << "every printable character but the space, of ASCII and of Latin-1 less the special glyph codes "
               "and the soft hyphen";
        EXPECT_TRUE(font->GetGlyph('^'));
        // The game's text is Latin-1: its letters have glyphs of their own, the special codes none.
        EXPECT_TRUE(font->GetGlyph(char(0xE7)));
        // 0xE7 is 231 and 0xF1 is 241, both past the special codes, which end at 215.
        EXPECT_TRUE(font->GetGlyph(char(0xF1)));
        EXPECT_FALSE(font->GetGlyph(char(200)));
    }
    // An empty log also means that no glyph lay outside its texture, since that would have left a
    // message.
    EXPECT_EQ(log.All(), "");
}

} // namespace
