/*
 * Shows the top hint of a stack and fades it with the stack's comings and goings. Pushing,
 * removing and clearing change the stack and set the fade state; Update drops hints nobody else
 * holds and then moves the alpha, and Draw renders by state and alpha. A leaving text is kept in
 * m_fadingText, because the stack may already be empty while it fades. The position comes from
 * MeasureTop, which has to run whenever the top changes.
 */
#include "game/hud/HUDHintPopup.h"

#include "game/ui/component/UI.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/FontScale.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSound/core/Sound.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <cstdio>

namespace {

// A text that centres its rows starts with this markup, in either case.
bool StartsCentred(const vyk::String& text)
{
    const char* c = text.CText();
    return text.Length() >= 2 && c[0] == '@' && (c[1] == 'c' || c[1] == 'C');
}

} // namespace

HUDHint::HUDHint(const vyk::String& text) : m_text(new Text(text)) {}

HUDHintPopup::HUDHintPopup() : m_stack(vyk::AllocKind::Ui) {}

HUDHintPopup::~HUDHintPopup() = default;

void HUDHintPopup::Init(const InitArgs& args)
{
    MalrekModeHUDComponent::Init(args);
    SetVisible(false);
    if (vyk::PixmapFontManager* fonts = vyk::PixmapFontManager::Instance())
        m_font = fonts->GetFont(vyk::Symbol::FromText(kFontName));
    if (!m_font)
        DebugPrint("cannot get PixmapFont resource '%s'\n", kFontName);
    m_fadeInSound = UI::GetSound(kFadeInSound);
    m_fadeOutSound = UI::GetSound(kFadeOutSound);
    if (Creature* entity = Entity())
        entity->SetScriptName(vyk::String::FromText(kScriptName));
}

vyk::TextRenderer* HUDHintPopup::Renderer() const
{
    return vyk::ScaledTextRenderer(m_font.Get());
}

void HUDHintPopup::MeasureTop()
{
    // Without a top or a renderer the last extents stay, which a text fading out still needs.
    // Horizontally the text is centred on 0: a width of 0.4 and a height of 0.1 give x = -0.2 and
    // y = 0.7 - 0.05 = 0.65.
    HUDHint* top = Top();
    vyk::TextRenderer* renderer = Renderer();
    if (!top || !renderer)
        return;
    top->GetText()->Measure(*renderer);
    m_width = top->GetText()->Width();
    m_height = top->GetText()->Height();
    m_x = -m_width * 0.5f;
    m_y = kCentreY - m_height * 0.5f;
}

void HUDHintPopup::FadeOut(const vyk::RefCountPtr<Text>& text)
{
    // The alpha is left alone, so a hint that goes while still fading in fades out from the
    // brightness it had reached.
    m_fadingText = text;
    m_fadeState = kFadingOut;
    PlaySound2DKept(m_fadeOutSound);
}

bool HUDHintPopup::Holds(const HUDHint* hint) const
{
    return CopiesOf(hint) > 0;
}

int32_t HUDHintPopup::CopiesOf(const HUDHint* hint) const
{
    int32_t copies = 0;
    for (const vyk::RefCountPtr<HUDHint>& held : m_stack)
        if (held.Get() == hint)
            ++copies;
    return copies;
}

void HUDHintPopup::RemoveEvery(const HUDHint* hint)
{
    // Runs from the end because RemoveAt shifts the later elements down; going forward would skip
    // a copy that follows another.
    for (int32_t i = m_stack.Count() - 1; i >= 0; --i)
        if (m_stack[i].Get() == hint)
            m_stack.RemoveAt(i);
}

void HUDHintPopup::PushHint(HUDHint* hint)
{
    if (!hint)
        return;
    // The duplicate is only reported. It still goes on the stack and counts as a copy in
    // RemoveHint and Update.
    if (Holds(hint))
        DebugPrint("attempt to add the same HUDHint twice into HUDHintPopup\n");
    m_stack.Add(vyk::RefCountPtr<HUDHint>(hint));
    MeasureTop();
    // A push during a fade-out at alpha 0.5 drops the old text and fades in from 0.5, not from 0.
    if (m_alpha != 1.0f) {
        m_fadingText = vyk::RefCountPtr<Text>();
        m_fadeState = kFadingIn;
        PlaySound2DKept(m_fadeInSound);
    }
    if (!OwnVisible())
        SetVisible(true);
}

void HUDHintPopup::RemoveHint(HUDHint* hint)
{
    if (!hint || !Holds(hint)) {
        DebugPrint("attempt to remove non-contained HUDHint from HUDHintPopup\n");
        return;
    }
    if (hint != Top()) {
        RemoveEvery(hint);
        return;
    }
    // The popped reference keeps the hint's text while it fades.
    const vyk::RefCountPtr<HUDHint> popped = m_stack.Last();
    m_stack.RemoveLast();
    // Only an emptied stack fades. Otherwise the next hint takes over at the current alpha and
    // just needs its own measurements.
    if (m_stack.IsEmpty())
        FadeOut(popped->GetText());
    else
        MeasureTop();
}

void HUDHintPopup::Clear()
{
    if (m_stack.IsEmpty())
        return;
    // Must come before the stack is emptied, as Top() is null afterwards.
    FadeOut(Top()->GetText());
    m_stack.Clear();
}

void HUDHintPopup::Update(float dt)
{
    // A hint held more than once by the stack goes, every copy, once the stack holds all its references.
    for (int32_t i = 0; i < m_stack.Count();) {
        // This extra reference keeps the hint alive through RemoveEvery, so its text can still be
        // handed to FadeOut.
        const vyk::RefCountPtr<HUDHint> hint = m_stack[i];
        // The reference just taken is not the stack's.
        const int32_t copies = CopiesOf(hint.Get());
        // A hint pushed twice and held by one script has 4 references here: 4 - 1 = 3 is above 2
        // copies, so it stays. Once the script lets go, 3 - 1 = 2 is not, and it is dropped. The
        // index then stays put, because the next hint has moved into this slot.
        if (hint->GetRefCount() - 1 > copies) {
            ++i;
            continue;
        }
        RemoveEvery(hint.Get());
        if (m_stack.IsEmpty())
            FadeOut(hint->GetText());
        else
            MeasureTop();
    }

    float remainder = 0.0f;
    if (m_fadeState == kFadingIn) {
        const float step = kFadeRate * dt;
        const float distance = m_alpha < 1.0f ? 1.0f - m_alpha : m_alpha - 1.0f;
        if (step >= distance) {
            // The time left after reaching full alpha: from 0.7 with dt 0.1 the step is 0.6 but
            // the distance 0.3, which takes 0.05 seconds and leaves 0.05.
            remainder = dt - distance / kFadeRate;
            m_alpha = 1.0f;
            m_fadeState = kShown;
        } else {
            m_alpha += m_alpha < 1.0f ? step : -step;
        }
    } else if (m_fadeState == kFadingOut) {
        const float step = kFadeRate * dt;
        if (step >= m_alpha) {
            remainder = dt - m_alpha / kFadeRate;
            m_alpha = 0.0f;
            m_fadingText = vyk::RefCountPtr<Text>();
            m_fadeState = kHidden;
            SetVisible(false);
        } else {
            m_alpha -= step;
        }
    }
    // Spends the leftover time in the new state. Both fades end in a state without a fade step of
    // its own, so this does not keep recursing.
    if (remainder > 0.0f)
        Update(remainder);
}

void HUDHintPopup::Draw()
{
    if (m_fadeState == kHidden)
        return;
    vyk::TextRenderer* renderer = Renderer();
    if (!renderer)
        return;
    const vyk::Vec4 colour{1.0f, 1.0f, 1.0f, m_alpha};
    HUDHint* top = Top();
    // A fade-out uses the kept text even if the stack has a top again.
    vyk::RefCountPtr<Text> text = m_fadeState == kFadingOut || !top ? m_fadingText : top->GetText();
    if (!text)
        return;
    // The centred text is a new object, so it is measured before drawing and stored back in place
    // of the old one; the next Draw finds the markup and does not build it again.
    if (!StartsCentred(text->Source())) {
        vyk::String centred = vyk::String::FromText("@c");
        centred += text->Source();
        text = new Text(centred);
        text->Measure(*renderer);
        if (m_fadeState == kFadingOut || !top)
            m_fadingText = text;
        else
            top->SetText(text);
    }
    // The rows are centred on the x given: the text spans x to x + width.
    text->Draw(m_x + m_width * 0.5f, m_y, *renderer, colour);
    if (!DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowUiDebugInfo))
        return;
    char depth[32];
    std::snprintf(depth, sizeof depth, "depth: %d", int(m_stack.Count()));
    float width = 0.0f;
    float height = 0.0f;
    renderer->MeasureText(&width, &height, depth);
    // Subtracting the printed width aligns the number's right edge to the hint's, plus the offset.
    renderer->DrawText(m_x + m_width + kDepthOffsetX - width, m_y + kDepthOffsetY, depth);
}
