// Lays out and draws captions of arbitrary labels and texts (caption texts come from string tables and
// level scripts) in an arbitrary column: the input's first bytes pick the margins, the gap, how many are
// shown, the durations and the frame time; the rest splits at its first zero byte into label and text.
// Each caption is added, the captions counted down and drawn a few frames. Whatever the bytes, nothing may
// crash, hang or read out of bounds; a caption never has more rows than words, every row but a lone word
// fits the column, and a caption whose time is up is gone with its handle cleared.

#include "fuzz/FuzzSupport.h"
#include "game/hud/CaptionManager.h"
#include "game/messages/GameDebugFlags.h"
#include "tests/support/FakePixmap.h"
#include "tests/support/FixedWidthTextRenderer.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/TestGameKeeper.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace CaptionLayoutFuzz {

namespace {

constexpr size_t kScriptBytes = 8;

class TextDevice final : public vyk::RecordingRenderDevice {
public:
    vyk::TextRenderer* GetTextRenderer() override { return &text; }
    FixedWidthTextRenderer text;
};

// A byte as a share of 1 in 256ths, below 1.
float Share(uint8_t byte)
{
    return float(byte) / 256.0f;
}

int32_t WordCount(const std::string& text)
{
    int32_t words = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && (i == 0 || text[i - 1] == ' '))
            ++words;
    return words;
}

// Every row of the body that holds more than one word fits the room beside the label.
void CheckRows(const CaptionRecord& record, float room)
{
    const Text* body = record.Body().Get();
    if (!body) {
        if (record.RowCount() != 0)
            abort();
        return;
    }
    for (int32_t i = 0; i < body->RowCount(); ++i) {
        const vyk::String& row = body->Row(i);
        const bool lone = row.FindCText(" ", 0) >= row.Length();
        if (!lone && FixedWidthTextRenderer::kCharWidth * float(row.Length()) > room + 1e-4f)
            abort();
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes)
        return 0;
    fuzz::ByteScript script(data, kScriptBytes);
    vyktest::KeeperImage image({});
    const float left = Share(script.Byte());
    const float right = Share(script.Byte());
    const float gap = Share(script.Byte()) * 0.5f;
    image.SetCaptions(int32_t(script.Byte() % 6) - 1, -0.8f, left, right, gap);
    const float duration = Share(script.Byte()) * 2.0f;
    const float dt = Share(script.Byte()) * 0.5f;

    const std::string rest(reinterpret_cast<const char*>(data + kScriptBytes), size - kScriptBytes);
    const size_t split = rest.find('\0');
    const std::string label = rest.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
    // A C text ends at its first zero: the caption sees what comes before it.
    const std::string shown = text.substr(0, text.find('\0'));

    TextDevice device;
    vyk::RenderDevice::SetInstance(&device);
    DebugFlags::Register(kDebugGame, GameFlagGroup(kDebugGame));
    DebugFlags::Set(kDebugGame, GameDebugFlag::ShowCaptions);
    vyk::PixmapFontManager::Create(vyk::Symbol::FromText("debug"));
    {
        vyk::RefCountPtr<vyk::PixmapFont> font(new vyk::PixmapFont(new vyktest::FakePixmap(64, 64, 1)));
        vyk::PixmapFontManager::Instance()->Add(vyk::Symbol::FromText("main"), font.Get());
        vyktest::GameKeeperScope keeper(image);
        CaptionManager& captions = *CaptionManager::Create();
        CaptionRecord* record = captions.AddCaption(vyk::String::FromText(label.c_str()),
                                                    vyk::String::FromText(shown.c_str()), duration);
        captions.AddCaption(vyk::String::FromText(shown.c_str()), vyk::String::FromText(label.c_str()), dt);
        const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> handle = record->GetHandle();
        if (record->RowCount() > WordCount(shown))
            abort();
        const float room = captions.Right() - captions.Left() - (record->Label()->Width() + captions.Gap());
        CheckRows(*record, room);
        float elapsed = 0.0f;
        for (int32_t frame = 0; frame < 4; ++frame) {
            captions.Update(dt);
            captions.Draw();
            elapsed += dt;
        }
        if (duration - elapsed < -1e-3f && handle->Get())
            abort();
        CaptionManager::Destroy();
        if (handle->Get())
            abort();
        vyk::PixmapFontManager::Instance()->Remove(vyk::Symbol::FromText("main"), font.Get());
    }
    vyk::PixmapFontManager::Destroy();
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugGame, &empty);
    vyk::RenderDevice::SetInstance(nullptr);
    return 0;
}

} // namespace CaptionLayoutFuzz
