#pragma once

#include "platform/dialog/DialogForm.h"
#include "platform/store/SettingsStore.h"
#include "vykApp/setup/DeviceCheck.h"
#include "vykApp/setup/SetupAdapters.h"
#include "vykApp/system/PcSettings.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "vykApp/tests/StubGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Display formats as the settings store them.
constexpr int32_t kA8R8G8B8 = 21;
constexpr int32_t kX8R8G8B8 = 22;
constexpr int32_t kR5G6B5 = 23;

// Boxes and dialogs answered by the test: each dialog is handed to onDialog (which presses its buttons)
// unless the test says that no dialog can be shown.
class FakeSetupUi : public vyk::SetupUi {
public:
    void ShowError(const char* caption, const char* text) override
    {
        errors.push_back(std::string(caption) + ": " + text);
    }
    bool AskYesNo(const char* caption, const char* text) override
    {
        questions.push_back(std::string(caption) + ": " + text);
        return answerYes;
    }
    int32_t RunDialog(vyk::DialogForm& form) override
    {
        dialogs.push_back(form.Caption());
        if (!canShow)
            return vyk::DialogForm::kOpen;
        if (onDialog)
            onDialog(form);
        return form.Result();
    }

    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::vector<std::string> dialogs;
    bool answerYes = false;
    bool canShow = true;
    std::function<void(vyk::DialogForm&)> onDialog;
};

// The PC settings service at its defaults over a settings store of the test's own, with a game object of
// the game's name.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = vyk::SettingsStore::Create(vyk::String::FromText((folder / "settings.reg").c_str()));
        pcSettings->SetDefaults();
    }
    void TearDown() override { vyk::SettingsStore::Destroy(); }

    PcSettings& Settings() { return *pcSettings; }

    // An adapter whose identifier is sixteen bytes of id, capable of everything unless the test says
    // otherwise.
    static vyk::SetupAdapter Adapter(uint8_t id, const char* description = "card")
    {
        vyk::SetupAdapter adapter;
        std::memset(adapter.Identifier, id, sizeof adapter.Identifier);
        std::snprintf(adapter.Description, sizeof adapter.Description, "%s", description);
        adapter.HasMipmaps = adapter.HasFullScreenEffects = adapter.HasNPatches = adapter.HasGamma = true;
        return adapter;
    }
    void Add(const vyk::SetupAdapter& adapter, const std::vector<vyk::SetupMode>& modes)
    {
        adapters.Add(adapter, modes.data(), int32_t(modes.size()));
    }
    // Makes the settings name the adapter as if it had been chosen before.
    void Choose(int32_t index, uint8_t id)
    {
        Settings().RenderDeviceID = index;
        std::memset(Settings().GraphicsDevice, id, sizeof Settings().GraphicsDevice);
    }
    void StoreSize(int32_t width, int32_t height, int32_t format, int32_t refresh)
    {
        Settings().ScreenWidth = width;
        Settings().ScreenHeight = height;
        Settings().ScreenDepth = format;
        Settings().RefreshRate = refresh;
    }
    uint32_t StoredDword(const char* name) const
    {
        uint32_t value = 0xDEADBEEF;
        store->QueryDword(PcSettings::Key().CText(), name, &value);
        return value;
    }

    // Only its name matters: the setup's captions and settings key carry it.
    vyktest::ScopedService<vyk::GameBase, vyktest::StubGame> game{"Ashgrave 2"};
    ScratchFolder folder;
    vyk::SettingsStore* store = nullptr;
    vyktest::ScopedService<PcSettings> pcSettings;
    vyk::SetupAdapterTable adapters;
    FakeSetupUi ui;
};

// Width, height, format, antialiasing, bits per pixel, refresh rate.
inline const std::vector<vyk::SetupMode> kModes = {
    {640, 480, kX8R8G8B8, 1, 32, 60},
    {800, 600, kR5G6B5, 0, 16, 60},
    {800, 600, kX8R8G8B8, 1, 32, 60},
    {1024, 768, kX8R8G8B8, 0, 32, 60},
};
