#include "game/ui/menu/GameMenu.h"

#include "game/ui/menu/GameMenuItem.h"
#include "tests/support/GlWorldScene.h"
#include "tests/support/TestText.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderDevice.h"
#include "vykFile/resource/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The rows start at the top of the frame, a quarter of its width in (UI space: x from -1 to 1, y from
// -0.75 to 0.75).
constexpr float kCornerX = -0.5f;
constexpr float kCornerY = 0.75f;
constexpr int32_t kCornerColumn = 160;

// A game menu drawn on the machine's OpenGL with the game's menu font and its texture and the cursor
// model, from the game's data, through an orthographic overlay camera made as the camera view makes its
// own (field of view 0, near 0, far 1000).
class GameMenuPictureTest : public GlWorldSceneFixture {
protected:
    void SetUpWorld() override
    {
        for (const char* file : {"/assets/fonts/main/main.fnt", "/assets/textures/fonts/pc/debug.dds",
                                 "/resources/models/hud/curser.chn", "/assets/textures/curser/pc/curser.dds"}) {
            const std::filesystem::path to = scratch.Path() + "/data" + file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VYK_GAME_DATA) + file, to);
        }
        StartEngine({EngineService::Fonts, EngineService::Models});
        // The game's textures are DDS files.
        vyk::ResourceManager::Instance()->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformPc,
                                                               vyk::Symbol::FromText(".dds"));
        // The text renderer starts once the fonts can be loaded, as the game's start-up starts it.
        render->GetTextRenderer()->Init();
        overlayViewport.SetCamera(&overlayCamera);
    }
    void ReleaseDeviceObjects() override
    {
        overlayViewport.SetCamera(nullptr);
        GlWorldSceneFixture::ReleaseDeviceObjects();
    }

    // The menu at the corner, opened, its tree drawn through the overlay camera and read back.
    void DrawMenu(GameMenu& menu)
    {
        vyk::Matrix corner;
        corner.SetTranslation(vyk::Vec3{kCornerX, kCornerY, 0.0f});
        menu.SetTransform(corner);
        if (!menu.IsOpen())
            menu.Open();
        render->SetView(&overlayViewport);
        render->BeginFrame();
        menu.DrawTree();
        DrawFrame();
    }

    // The frame rows one line of the scaled main font takes (valid once a menu was drawn).
    float RowPixels() const { return render->GetTextRenderer()->GetLineHeight() * 240.0f; }

    // Whether any pixel of the frame row (y down, from the top) at or right of the rows' left edge is lit,
    // past a quarter in every channel.
    bool RowHoldsLight(int32_t y) const
    {
        for (int32_t x = kCornerColumn; x < kFrameWidth; ++x) {
            const uint32_t pixel = frame[size_t(y * kFrameWidth + x)];
            if ((pixel >> 16 & 255) > 64 && (pixel >> 8 & 255) > 64 && (pixel & 255) > 64)
                return true;
        }
        return false;
    }

    // The runs of frame rows holding light, top to bottom: {first, end}.
    std::vector<std::pair<int32_t, int32_t>> LightBands() const
    {
        std::vector<std::pair<int32_t, int32_t>> bands;
        for (int32_t y = 0; y < kFrameHeight; ++y) {
            if (!RowHoldsLight(y))
                continue;
            if (bands.empty() || bands.back().second != y)
                bands.push_back({y, y + 1});
            else
                bands.back().second = y + 1;
        }
        return bands;
    }

    // The bounds of the cursor's pale gold pixels anywhere in the frame (the rows' text is white or grey):
    // {left, top, right, bottom}, ends excluded; none: an empty box.
    struct Box {
        int32_t left = kFrameWidth, top = kFrameHeight, right = 0, bottom = 0;
        bool Empty() const { return right <= left; }
        float CentreX() const { return float(left + right) / 2.0f; }
        float CentreY() const { return float(top + bottom) / 2.0f; }
    };
    Box CursorBox() const
    {
        Box box;
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                const uint32_t pixel = frame[size_t(y * kFrameWidth + x)];
                if ((pixel >> 16 & 255) < 160 || (pixel & 255) + 60 > (pixel >> 16 & 255))
                    continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        return box;
    }

    vyk::Camera overlayCamera{0.0f, 0.0f, 0.0f, 1000.0f};
    vyk::Viewport overlayViewport{0.0f, 0.0f, 1.0f, 1.0f};
};

TEST_F(GameMenuPictureTest, EachItemRowHoldsTextAndTheGapsBetweenRowsNone)
{
    GameMenu menu(nullptr);
    std::vector<std::unique_ptr<GameMenuItem>> items;
    for (const char* text : {"MMMM", "WWWW", "HHHH"}) {
        items.push_back(std::make_unique<GameMenuItem>(S(text)));
        menu.AddItem(items.back().get());
    }
    DrawMenu(menu);
    ASSERT_GT(RowPixels(), 0.0f) << "the main font did not load: " << log.All();
    std::vector<std::pair<int32_t, int32_t>> bands = LightBands();
    // Three runs of light rows, one inside each row's band, and dark rows between them.
    ASSERT_EQ(bands.size(), 3u);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_GE(float(bands[size_t(row)].first), float(row) * RowPixels() - 1.0f) << "row " << row;
        EXPECT_LE(float(bands[size_t(row)].second), float(row + 1) * RowPixels() + 1.0f) << "row " << row;
    }

    // A sub-menu of one row opened at the same place takes the page: its row alone shows.
    GameMenu sub(nullptr);
    GameMenuItem subItem(S("HHHH"));
    sub.AddItem(&subItem);
    menu.OpenSubMenu(&sub);
    DrawMenu(sub);
    bands = LightBands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_LE(float(bands[0].second), RowPixels() + 1.0f);
}

// The cursor model, 0.025 of UI space on a side (8 pixels of the 640 by 480 frame), stands one row height
// left of the rows' edge at the middle of the selected row's visible place, and nowhere else.
TEST_F(GameMenuPictureTest, TheCursorShowsBesideTheSelectedRowAlone)
{
    struct Case {
        int32_t items;
        int32_t visibleRows;
        int32_t selected;
        int32_t row; // where the selected item shows
    };
    const Case cases[] = {{3, 0, 0, 0}, {3, 0, 2, 2}, {5, 3, 4, 2}, {5, 3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.visibleRows << " rows, item " << c.selected);
        GameMenu menu(nullptr);
        std::vector<std::unique_ptr<GameMenuItem>> items;
        for (int32_t i = 0; i < c.items; ++i) {
            items.push_back(std::make_unique<GameMenuItem>(S("HHHH")));
            menu.AddItem(items.back().get());
        }
        menu.SetVisibleRows(c.visibleRows);
        menu.Open();
        menu.Select(c.selected);
        DrawMenu(menu);
        ASSERT_GT(RowPixels(), 0.0f) << "the main font did not load: " << log.All();
        const Box cursor = CursorBox();
        ASSERT_FALSE(cursor.Empty()) << "no cursor pixels: " << log.All();
        EXPECT_NEAR(float(cursor.right - cursor.left), 8.0f, 1.0f);
        EXPECT_NEAR(float(cursor.bottom - cursor.top), 8.0f, 1.0f);
        EXPECT_NEAR(cursor.CentreX(), float(kCornerColumn) - RowPixels(), 1.0f);
        EXPECT_NEAR(cursor.CentreY(), (float(c.row) + 0.5f) * RowPixels(), 1.0f);
    }
}

// A menu whose sub-menu is open draws nothing, its cursor included; the sub-menu's own cursor stands
// beside its row.
TEST_F(GameMenuPictureTest, TheCursorGoesWithItsPage)
{
    GameMenu menu(nullptr);
    GameMenuItem first(S("HHHH"));
    GameMenuItem second(S("HHHH"));
    menu.AddItem(&first);
    menu.AddItem(&second);
    menu.Open();
    menu.Select(1);
    GameMenu sub(nullptr);
    GameMenuItem subItem(S("HHHH"));
    sub.AddItem(&subItem);
    menu.OpenSubMenu(&sub);
    DrawMenu(sub);
    const Box cursor = CursorBox();
    ASSERT_FALSE(cursor.Empty()) << log.All();
    EXPECT_NEAR(cursor.CentreY(), 0.5f * RowPixels(), 1.0f);
}

} // namespace

namespace {

// A centred item of two rows (a saved game's line) keeps its block's left edge at the rows' edge, clear of
// the cursor, which stays in its column, and centres its shorter row under its longer one.
TEST_F(GameMenuPictureTest, ACentredItemsRowsAreCentredOnEachOtherRightOfTheCursor)
{
    GameMenu menu(nullptr);
    GameMenuItem item(S("@cHHHHHHHHHHHH@nHHHH"));
    menu.AddItem(&item);
    DrawMenu(menu);
    ASSERT_GT(RowPixels(), 0.0f) << "the main font did not load: " << log.All();
    // The leftmost lit column of the white text in the frame rows [top, end).
    const auto leftEdge = [&](int32_t top, int32_t end) {
        for (int32_t x = 0; x < kFrameWidth; ++x)
            for (int32_t y = top; y < end; ++y) {
                const uint32_t pixel = frame[size_t(y * kFrameWidth + x)];
                if ((pixel >> 16 & 255) > 128 && (pixel >> 8 & 255) > 128 && (pixel & 255) > 128)
                    return x;
            }
        return kFrameWidth;
    };
    const int32_t row = int32_t(RowPixels());
    const int32_t first = leftEdge(0, row);
    const int32_t second = leftEdge(row, 2 * row);
    EXPECT_GE(first, kCornerColumn - 1) << "the block starts at the rows' edge";
    EXPECT_LE(first, kCornerColumn + 4);
    EXPECT_GT(second, first + 20) << "the shorter row is centred under the longer";
    EXPECT_LT(CursorBox().right, first) << "the cursor stays left of the text";
    EXPECT_NEAR(CursorBox().CentreX(), float(kCornerColumn) - RowPixels(), 1.0f)
        << "the cursor keeps the column it has beside a row of one line";
}

} // namespace
