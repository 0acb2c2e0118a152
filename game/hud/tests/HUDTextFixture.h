#pragma once

// What the HUD's text tests share: a device whose text renderer has characters of a fixed width, and a
// font manager holding a font under the names the popup and the captions ask for.

#include "tests/support/DebugFlagScope.h"
#include "tests/support/FakePixmap.h"
#include "tests/support/FixedWidthTextRenderer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykSys/text/Symbol.h"

#include <gtest/gtest.h>

#include <vector>

class FixedTextDevice final : public vyk::RecordingRenderDevice {
public:
    vyk::TextRenderer* GetTextRenderer() override { return &text; }

    FixedWidthTextRenderer text;
};

class HUDTextFixture : public ::testing::Test {
protected:
    static constexpr float kChar = FixedWidthTextRenderer::kCharWidth;
    static constexpr float kRow = FixedWidthTextRenderer::kLineHeight;

    HUDTextFixture() { vyk::RenderDevice::SetInstance(&device); }
    // The manager lists its fonts without holding them: the font leaves the list before it goes.
    ~HUDTextFixture() override
    {
        for (const char* name : names)
            fonts->Remove(vyk::Symbol::FromText(name), font.Get());
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // The font under the name; its pixmap holds nothing, the renderer measures without it.
    void AddFont(const char* name)
    {
        fonts->Add(vyk::Symbol::FromText(name), font.Get());
        names.push_back(name);
    }
    const std::vector<FixedWidthTextRenderer::DrawnRow>& Drawn() const { return device.text.drawn; }

    SymbolScope symbols;
    LogCapture log;
    vyktest::DebugFlagScope flags;
    FixedTextDevice device;
    vyktest::ScopedService<vyk::PixmapFontManager> fonts{vyk::Symbol::FromText("debug")};
    vyk::RefCountPtr<vyk::PixmapFont> font{new vyk::PixmapFont(new vyktest::FakePixmap(64, 64, 1))};
    std::vector<const char*> names;
};
