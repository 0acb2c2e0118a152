#pragma once

#include "game/ui/component/Text.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

namespace vyk {
class PixmapFont;
class TextRenderer;
class VoicePhrase;
} // namespace vyk

// One shown caption: the speaker's label and the spoken text, laid out once in rows beside the label, and
// its time. Whoever shows a caption keeps its handle, which reads null once the caption has gone.
class CaptionRecord {
public:
    // Lays the text out in rows no wider than the width limit less the label and the gap, a word wider
    // than that alone on its row. With no renderer (no font) nothing is laid out: the caption shows
    // nothing and still runs its time.
    CaptionRecord(const vyk::String& label, const vyk::String& text, float duration, vyk::TextRenderer* renderer,
                  float widthLimit, float gap);
    CaptionRecord(const CaptionRecord&) = delete;
    CaptionRecord& operator=(const CaptionRecord&) = delete;

    // Counts dt off; true once the time left is below 0.
    bool Tick(float dt);

    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>>& GetHandle() const { return m_handle.Get(); }
    const vyk::RefCountPtr<Text>& Label() const { return m_label; }
    // Null when the text holds no word.
    const vyk::RefCountPtr<Text>& Body() const { return m_body; }
    int32_t RowCount() const { return m_rowCount; }
    float Remaining() const { return m_remaining; }
    float Elapsed() const { return m_elapsed; }

private:
    vyk::HandleOwner<CaptionRecord> m_handle{this};
    vyk::RefCountPtr<Text> m_label;
    vyk::RefCountPtr<Text> m_body;
    uint8_t m_rowCount = 0;
    float m_remaining = 0.0f;
    float m_elapsed = 0.0f;
};

// The subtitles of spoken lines: the live captions, newest first, each counted down every frame and
// removed when its time is up; the newest few drawn, from the start y upwards, while the debug flag
// "show captions" is on. The layout comes from the game keeper's caption block when the manager is made.
class CaptionManager : public vyk::Service<CaptionManager, vyk::AllocKind::Game, "CaptionManager"> {
public:
    CaptionManager();
    // Every caption goes, its handle cleared.
    ~CaptionManager();
    CaptionManager(const CaptionManager&) = delete;
    CaptionManager& operator=(const CaptionManager&) = delete;

    // The font and the layout from the game keeper's caption block.
    void InitFont();
    // The new caption, at the front.
    CaptionRecord* AddCaption(const vyk::String& label, const vyk::String& text, float duration);
    // Takes the record out of the list wherever it stands and frees it, listed or not; null does nothing.
    void RemoveCaption(CaptionRecord* record);
    // Counts every caption down, then removes those whose time is below 0.
    void Update(float dt);
    // Draws the newest captions; false.
    bool Draw();

    // The caption of a line the speaker begins: the phrase's label, else the name the speaker answers, with
    // a colon, beside the phrase's text. It stands until the speaker's line ends, and takes the place of
    // the speaker's caption before it.
    CaptionRecord* AddSpokenCaption(Creature* speaker, const vyk::VoicePhrase& phrase);
    // The speaker's line has ended: its caption goes, when it is still shown.
    void EndSpokenCaption(const Creature* speaker);
    // The two on the manager when there is one, as the speech code calls them.
    static void ShowSpoken(Creature* speaker, const vyk::VoicePhrase& phrase);
    static void EndSpoken(Creature* speaker);

    const vyk::Array<CaptionRecord*>& Captions() const { return m_captions; }
    vyk::PixmapFont* Font() const { return m_font.Get(); }
    int32_t MaxShown() const { return m_maxShown; }
    float StartY() const { return m_startY; }
    float Left() const { return m_left; }
    float Right() const { return m_right; }
    float Gap() const { return m_gap; }

private:
    // The font applied to the device's text renderer; null without a device, a renderer or the font.
    vyk::TextRenderer* Renderer() const;

    vyk::RefCountPtr<vyk::PixmapFont> m_font;
    int32_t m_maxShown = 0;
    float m_startY = 0.0f;
    float m_left = 0.0f;
    float m_right = 0.0f;
    float m_gap = 0.0f;
    // A speaker's caption, known by the speaker (compared, never followed) and the caption's handle.
    struct SpokenCaption {
        const Creature* speaker;
        vyk::RefCountPtr<vyk::Handle<CaptionRecord>> caption;
    };

    // Newest first; the manager owns them.
    vyk::Array<CaptionRecord*> m_captions;
    vyk::Array<SpokenCaption> m_spoken;
};
