/*
 * Turns spoken lines into timed captions and draws them. A record wraps its text into rows once,
 * when it is made, so drawing only places finished Text objects. The manager owns the records in
 * an array ordered newest first, and a second array ties each speaker to the handle of its
 * caption, so a record may be deleted by the countdown without leaving a dangling pointer there.
 * InitFont has to run before captions are added, since the wrapping uses its font and margins.
 */
#include "game/hud/CaptionManager.h"

#include "game/keeper/GameKeeper.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/FontScale.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <limits>

namespace {

// Words are split on blanks alone: tabs and markup belong to the words.
constexpr char kBlank = ' ';
// The row break that Text reads: the two characters backslash and n.
constexpr char kRowBreak[] = "\\n";
// A spoken caption lasts as long as its line, which ends it.
constexpr float kUntilTheLineEnds = std::numeric_limits<float>::max();

// Measures through a throwaway Text, so a trial row gets its width the same way as the finished
// body.
float WidthOf(const vyk::String& text, const vyk::TextRenderer& renderer)
{
    Text trial(text);
    trial.Measure(renderer);
    return trial.Width();
}

// The next word from position at on, and the position after it; false when only blanks are left.
bool NextWord(const vyk::String& text, uint32_t& at, vyk::String& word)
{
    const char* c = text.CText();
    const uint32_t length = text.Length();
    while (at < length && c[at] == kBlank)
        ++at;
    // Blanks at the end of the text give no empty word, and runs of blanks count as one: "go  on"
    // yields "go" with at on 2, then "on" with at on 6.
    if (at >= length)
        return false;
    const uint32_t start = at;
    while (at < length && c[at] != kBlank)
        ++at;
    word = vyk::String::Substring(text, start, at - start);
    return true;
}

} // namespace

CaptionRecord::CaptionRecord(const vyk::String& label, const vyk::String& text, float duration,
                             vyk::TextRenderer* renderer, float widthLimit, float gap)
    : m_label(new Text(label)), m_remaining(duration)
{
    if (!renderer)
        return;
    m_label->Measure(*renderer);
    // With a limit of 1.8, a label 0.3 wide and a gap of 0.1, rows get 1.4. A label wider than the
    // limit makes this negative, and each word then takes a row of its own.
    const float available = widthLimit - (m_label->Width() + gap);
    vyk::String body;
    vyk::String row;
    vyk::String word;
    uint32_t at = 0;
    bool haveWord = NextWord(text, at, word);
    while (haveWord) {
        if (!body.IsEmpty())
            body.AppendCText(kRowBreak);
        row = word;
        body += word;
        // Ends in two ways: no word is left, which ends the outer loop too, or the word does not
        // fit and stays in word to open the next row.
        while ((haveWord = NextWord(text, at, word))) {
            vyk::String trial = row;
            trial.AppendCText(" ");
            trial += word;
            if (WidthOf(trial, *renderer) > available)
                break;
            row = trial;
            body.AppendCText(" ");
            body += word;
        }
        // Stops at 255 instead of wrapping to 0; rows beyond that are still laid out.
        if (m_rowCount < UINT8_MAX)
            ++m_rowCount;
    }
    if (body.IsEmpty())
        return;
    m_body = new Text(body);
    m_body->Measure(*renderer);
}

bool CaptionRecord::Tick(float dt)
{
    // A duration of the largest float does not shrink here, because a frame's dt is far below the
    // spacing of floats of that size. Such a caption goes only by RemoveCaption.
    m_remaining -= dt;
    m_elapsed += dt;
    return m_remaining < 0.0f;
}

CaptionManager::CaptionManager() : m_captions(vyk::AllocKind::Game), m_spoken(vyk::AllocKind::Game)
{
    InitFont();
}

CaptionManager::~CaptionManager()
{
    for (CaptionRecord* record : m_captions)
        delete record;
}

void CaptionManager::InitFont()
{
    const GameKeeperCaptions tune = GameKeeper::GetTuneData().Captions();
    vyk::PixmapFontManager* fonts = vyk::PixmapFontManager::Instance();
    m_font = fonts && !tune.font.IsEmpty() ? fonts->GetFont(vyk::Symbol::FromString(tune.font))
                                           : vyk::RefCountPtr<vyk::PixmapFont>();
    if (!m_font)
        DebugPrint("CaptionManager failed to initialize font '%s'\n", tune.font.CText());
    m_maxShown = tune.maxShown;
    m_startY = tune.startY;
    // Screen positions run from -1 to 1: margins of 0.1 give left -0.9 and right 0.9, a width
    // limit of 1.8.
    m_left = tune.leftMargin - 1.0f;
    m_right = 1.0f - tune.rightMargin;
    m_gap = tune.gap;
}

vyk::TextRenderer* CaptionManager::Renderer() const
{
    return vyk::ScaledTextRenderer(m_font.Get());
}

CaptionRecord* CaptionManager::AddCaption(const vyk::String& label, const vyk::String& text, float duration)
{
    auto* record = ::new (vyk::AllocKind::Game) CaptionRecord(label, text, duration, Renderer(), m_right - m_left, m_gap);
    m_captions.Insert(0, record);
    return record;
}

void CaptionManager::RemoveCaption(CaptionRecord* record)
{
    if (!record)
        return;
    // Runs backwards so that RemoveAt shifts only entries already looked at.
    for (int32_t i = m_captions.Count() - 1; i >= 0; --i)
        if (m_captions[i] == record)
            m_captions.RemoveAt(i);
    delete record;
}

void CaptionManager::Update(float dt)
{
    // Expired records are gathered first, because RemoveCaption changes the array the loop is
    // walking.
    vyk::Array<CaptionRecord*> expired(vyk::AllocKind::Game);
    for (CaptionRecord* record : m_captions)
        if (record->Tick(dt))
            expired.Add(record);
    for (CaptionRecord* record : expired)
        RemoveCaption(record);
}

bool CaptionManager::Draw()
{
    if (!DebugFlags::IsSet(kDebugGame, GameDebugFlag::ShowCaptions))
        return false;
    vyk::TextRenderer* renderer = m_captions.IsEmpty() ? nullptr : Renderer();
    if (!renderer)
        return false;
    const vyk::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    float y = m_startY;
    // A caption without a body still uses up one of the places but adds no height.
    for (int32_t i = 0; i < m_captions.Count() && i < m_maxShown; ++i) {
        const CaptionRecord& record = *m_captions[i];
        const Text* body = record.Body().Get();
        if (!body)
            continue;
        const Text& label = *record.Label();
        // The body's last row stands at y and its first row, beside the label, above it.
        body->Draw(m_left + label.Width() + m_gap, y, *renderer, white);
        label.Draw(m_left, y + body->Height() - label.Height(), *renderer, white);
        y += body->Height();
    }
    return false;
}

CaptionRecord* CaptionManager::AddSpokenCaption(Creature* speaker, const vyk::VoicePhrase& phrase)
{
    // Done before the new caption is added, or it would be ended as well. Lines with no speaker
    // share the null speaker and so replace each other.
    EndSpokenCaption(speaker);
    vyk::String label = phrase.GetLabel();
    if (label.IsEmpty() && speaker) {
        GetCaptionedNameMsg name;
        speaker->HandleMsg(name);
        label = name.name;
    }
    label.AppendCText(":");
    CaptionRecord* record = AddCaption(label, phrase.GetText(), kUntilTheLineEnds);
    m_spoken.Add(SpokenCaption{speaker, record->GetHandle()});
    return record;
}

void CaptionManager::EndSpokenCaption(const Creature* speaker)
{
    for (int32_t i = m_spoken.Count() - 1; i >= 0; --i) {
        CaptionRecord* shown = m_spoken[i].caption->Get();
        // An entry whose caption has gone passes this test for any speaker, and RemoveCaption then
        // gets null.
        if (shown && m_spoken[i].speaker != speaker)
            continue;
        // A caption already gone is forgotten as well.
        m_spoken.RemoveAt(i);
        RemoveCaption(shown);
    }
}

void CaptionManager::ShowSpoken(Creature* speaker, const vyk::VoicePhrase& phrase)
{
    if (CaptionManager* captions = Instance())
        captions->AddSpokenCaption(speaker, phrase);
}

void CaptionManager::EndSpoken(Creature* speaker)
{
    if (CaptionManager* captions = Instance())
        captions->EndSpokenCaption(speaker);
}
