#include "game/ui/menu/GameMenu.h"

#include "game/ui/menu/GameMenuItem.h"
#include "tests/support/GlWorldScene.h"
#include "tests/support/TestText.h"
#include "vykRender/device/RenderDevice.h"
#include "vykFile/resource/ResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A game menu drawn on the machine's OpenGL with the game's menu font and its texture, from the game's data.
class GameMenuPictureTest : public GlWorldSceneFixture {
protected:
    void SetUpWorld() override
    {
        for (const char* file : {"/assets/fonts/main/main.fnt", "/assets/textures/fonts/pc/debug.dds"}) {
            const std::filesystem::path to = scratch.Path() + "/data" + file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VYK_GAME_DATA) + file, to);
        }
        StartEngine({EngineService::Fonts});
        // The game's textures are DDS files.
        vyk::ResourceManager::Instance()->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformPc,
                                                               vyk::Symbol::FromText(".dds"));
    }

    // Whether any pixel of the frame row (y down, from the top) is lit, past a quarter in every channel.
    bool RowHoldsLight(int32_t y) const
    {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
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
};

TEST_F(GameMenuPictureTest, EachItemRowHoldsTextAndTheGapsBetweenRowsNone)
{
    GameMenu menu(nullptr);
    std::vector<std::unique_ptr<GameMenuItem>> items;
    for (const char* text : {"MMMM", "WWWW", "HHHH"}) {
        items.push_back(std::make_unique<GameMenuItem>(S(text)));
        menu.AddItem(items.back().get());
    }
    // The rows start at the top of the frame, a quarter of its width in, one line of the scaled main font
    // each.
    vyk::Matrix corner;
    corner.SetTranslation(vyk::Vec3{-0.5f, 0.75f, 0.0f});
    menu.SetTransform(corner);
    menu.Open();
    render->BeginFrame();
    menu.DrawTree();
    DrawFrame();
    const float lineHeight = render->GetTextRenderer()->GetLineHeight();
    ASSERT_GT(lineHeight, 0.0f) << "the main font did not load: " << log.All();
    // One line is lineHeight halves of the frame's 480 rows.
    const float rowPixels = lineHeight * 240.0f;
    std::vector<std::pair<int32_t, int32_t>> bands = LightBands();
    // Three runs of light rows, one inside each row's band, and dark rows between them.
    ASSERT_EQ(bands.size(), 3u);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_GE(float(bands[size_t(row)].first), float(row) * rowPixels - 1.0f) << "row " << row;
        EXPECT_LE(float(bands[size_t(row)].second), float(row + 1) * rowPixels + 1.0f) << "row " << row;
    }

    // A sub-menu of one row opened at the same place takes the page: its row alone shows.
    GameMenu sub(nullptr);
    GameMenuItem subItem(S("HHHH"));
    sub.AddItem(&subItem);
    sub.SetTransform(corner);
    menu.OpenSubMenu(&sub);
    render->BeginFrame();
    menu.DrawTree();
    DrawFrame();
    bands = LightBands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_LE(float(bands[0].second), rowPixels + 1.0f);
}

} // namespace
