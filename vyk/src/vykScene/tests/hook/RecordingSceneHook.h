#pragma once

#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <string>
#include <vector>

namespace scenetest {

// A game hook with no game behind it that keeps what the scene asked of its camera views and its 2D UI
// stack, of its creature reset and view reset, and of its level, saved-game and loading-screen starts.
// Installed for its life.
class RecordingSceneHook : public GameSpecificSceneBase {
public:
    struct ViewText {
        vyk::Vec3 point;
        vyk::Vec4 colour;
        std::string text;
    };

    void AddAssetPaths() override {}
    void RegisterStartup() override {}

    void DrawTextInCamViews(const vyk::Vec3& point, const vyk::Vec4& colour, const char* text) override
    {
        viewTexts.push_back({point, colour, text});
    }
    void EmptyUIStack() override { calls.push_back("EmptyUIStack"); }
    void ResetCreatures() override { calls.push_back("ResetCreatures"); }
    void ResetCamViews() override { calls.push_back("ResetCamViews"); }
    void LoadRegion(const vyk::String& levelName) override
    {
        calls.push_back(std::string("LoadRegion ") + levelName.CText());
    }
    void LoadSavedGame() override { calls.push_back("LoadSavedGame"); }
    void BeginLoadingScreen(const vyk::String& name) override
    {
        calls.push_back(std::string("BeginLoadingScreen ") + name.CText());
    }

    std::vector<ViewText> viewTexts;
    std::vector<std::string> calls;
};

} // namespace scenetest
