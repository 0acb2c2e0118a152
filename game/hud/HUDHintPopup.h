#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "game/ui/component/Text.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {
class PixmapFont;
class Sound;
class TextRenderer;
} // namespace vyk

// One gameplay hint: its text, laid out once. Scripts hold hints and push them on the popup; a hint that
// only the popup still holds is dropped from it.
class HUDHint : public vyk::TaggedRefCount<vyk::AllocKind::Ui> {
public:
    explicit HUDHint(const vyk::String& text);

    const vyk::RefCountPtr<Text>& GetText() const { return m_text; }
    // The popup centres the rows of a text that does not centre itself.
    void SetText(const vyk::RefCountPtr<Text>& text) { m_text = text; }

private:
    vyk::RefCountPtr<Text> m_text;
};

// The hint in the middle of the screen: the newest hint still on the popup's stack, fading in when the
// first hint arrives and out when the last one leaves. Without its font it measures and draws nothing.
class HUDHintPopup : public MalrekModeHUDComponent {
public:
    enum FadeState : int32_t { kHidden = 0, kFadingIn = 1, kFadingOut = 2, kShown = 3 };

    static constexpr const char* kFontName = "main/main.fnt";
    static constexpr const char* kFadeInSound = "sfx/ScriptedSND/General/MNU_hint_fadein";
    static constexpr const char* kFadeOutSound = "sfx/ScriptedSND/General/MNU_hint_fadeout";
    static constexpr const char* kScriptName = "native/hudhintpopup";
    // Alpha units a second.
    static constexpr float kFadeRate = 6.0f;
    // The top text's centre.
    static constexpr float kCentreY = 0.7f;
    // Where the stack depth is printed, from the text's right edge and lower row.
    static constexpr float kDepthOffsetX = 0.0125f;
    static constexpr float kDepthOffsetY = 0.016666668f;

    HUDHintPopup();
    ~HUDHintPopup() override;

    // Hidden; takes the font and the two sounds and gives the entity the popup's script class.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // Drops the hints only the stack holds, then fades.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;
    void Draw() override;

    // A hint already on the stack is reported and pushed again.
    void PushHint(HUDHint* hint);
    // The top is popped (one copy); a hint below it goes, every copy, without a change on screen.
    void RemoveHint(HUDHint* hint);
    // Fades the top out and empties the stack.
    void Clear();

    int32_t Depth() const { return m_stack.Count(); }
    HUDHint* Top() const { return m_stack.Count() ? m_stack[m_stack.Count() - 1].Get() : nullptr; }
    bool Holds(const HUDHint* hint) const;
    FadeState GetFadeState() const { return m_fadeState; }
    float Alpha() const { return m_alpha; }
    float X() const { return m_x; }
    float Y() const { return m_y; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    const vyk::RefCountPtr<Text>& FadingText() const { return m_fadingText; }

private:
    // The font applied to the device's text renderer; null without a device, a renderer or the font.
    vyk::TextRenderer* Renderer() const;
    void MeasureTop();
    // The text fades out with the fade-out sound.
    void FadeOut(const vyk::RefCountPtr<Text>& text);
    // The copies of the hint on the stack.
    int32_t CopiesOf(const HUDHint* hint) const;
    void RemoveEvery(const HUDHint* hint);

    vyk::RefCountPtr<vyk::PixmapFont> m_font;
    vyk::RefCountPtr<vyk::Sound> m_fadeInSound;
    vyk::RefCountPtr<vyk::Sound> m_fadeOutSound;
    // The last element is the top.
    vyk::Array<vyk::RefCountPtr<HUDHint>> m_stack;
    vyk::RefCountPtr<Text> m_fadingText;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    FadeState m_fadeState = kHidden;
    float m_alpha = 0.0f;
};
