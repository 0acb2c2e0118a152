#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "game/ui/component/UI.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <memory>

namespace vyk {
class PixmapFont;
class Sound;
} // namespace vyk

namespace malrek {
class MalrekState;
}

class HUDDarkGiftIcon;
class HUDDarkGiftSelector;
class Text;

// The dark-gift elements' common ground: the frame of the icon texture (texture key 1) that shows a gift.
class DarkGiftSpecific {
public:
    static constexpr int32_t kIconTextureKey = 1;
    static constexpr int32_t kIconTextureLayer = 0;

    // The frame of the gift of the slot (0 stealth to 6 telekinesis); 0 for any other slot.
    static int32_t TextureFrame(int32_t slot);
    // The string key of the gift's name; "none_dark_gift_name" for any other slot.
    static const char* NameKey(int32_t slot);
};

// Told when the dark-gift selector opens and closes.
class HUDDarkGiftSelectorListener {
public:
    virtual ~HUDDarkGiftSelectorListener() = default;
    virtual void Opened(HUDDarkGiftSelector* /*selector*/) {}
    virtual void Closed(HUDDarkGiftSelector* /*selector*/) {}
};

// One gift's place on the selector's ring: the gift's icon over a ring of its own, invisible while the
// gift is not available and half bright while it cannot be used.
class HUDDarkGiftSelectorIcon : public GameUIAccessor, public DarkGiftSpecific {
public:
    struct InitArgs : Component::InitArgs {
        int32_t slot = -1;
        Creature* ringTemplate = nullptr;
        // How the ring's entity and component are made; the UI's by default.
        Creature* (*createEntity)(const char* typeName) = nullptr;
        Component* (*buildComponent)(Creature* entity, const Component::InitArgs* args) = nullptr;
    };

    ~HUDDarkGiftSelectorIcon() override;
    // Keeps the slot, makes its own ring from the template, hides and shows the slot's texture frame.
    void Init(const Component::InitArgs& args) override;
    using GameUIAccessor::Init;
    // The icon and its ring together.
    void SetTransform(const vyk::Matrix& transform) override;
    void SetVisible(bool visible) override;

    void SetAvailable(bool available);
    void SetUsable(bool usable);
    int32_t Slot() const { return m_slot; }
    bool IsAvailable() const { return m_available; }
    bool IsUsable() const { return m_usable; }
    Component* Ring() const { return m_ring; }
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    void Tint();

    int32_t m_slot = -1;
    Component* m_ring = nullptr;
    bool m_usable = false;
    bool m_available = false;
    vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The ring of the seven dark-gift icons the player opens by holding the selector button: the world stands
// still while it is open, the stick moves a highlight from gift to gift, and on release the highlighted
// gift becomes the selected one. It opens and closes in a quarter second of radius and turn, above the
// player and inside the screen. The HUD makes it from its own entity type.
class HUDDarkGiftSelector : public GameUIAccessor,
                            public DarkGiftSpecific,
                            public vyk::GenericNotifier<HUDDarkGiftSelectorListener> {
public:
    static constexpr const char* kRegionName = "ui/darkgifts";
    static constexpr const char* kRingName = "ui_hud_dg_metalring";
    static constexpr const char* kIconNames[7] = {
        "ui_hud_dg_stealth_icon", "ui_hud_dg_rupture_icon", "ui_hud_dg_superjump_icon",
        "ui_hud_dg_speed_icon",   "ui_hud_dg_charm_icon",   "ui_hud_dg_fury_icon",
        "ui_hud_dg_telekinesis_icon"};
    static constexpr const char* kOpenSound = "sfx/ScriptedSND/General/MNU_darkgiftopen";
    static constexpr const char* kCloseSound = "sfx/ScriptedSND/General/MNU_darkgiftclose";
    static constexpr const char* kHiliteSound = "sfx/ScriptedSND/General/MNU_darkgifthilite";
    static constexpr const char* kFontName = "main/main.fnt";
    // The Input's selector button and the player's stick across.
    static constexpr int32_t kSelectorChannel = 115;
    static constexpr int32_t kStickChannel = 8;
    static constexpr float kDeadZone = 0.25f;
    static constexpr float kTransitionSeconds = 0.25f;
    // The ring floats this high above the player's feet, in front of the UI by this much.
    static constexpr float kHeight = 55.0f;
    static constexpr float kDepth = -50.0f;
    // A ring of 120 units (100 and an icon's margin) on a 640 by 480 screen, as shares of the clip space.
    static constexpr float kMarginX = 120.0f * 0.003125f;
    static constexpr float kMarginY = 120.0f * 0.004166667f;
    static constexpr float kRadius = 100.0f;
    static constexpr float kStackStep = -20.0f;
    // The name shows this far below the ring's centre.
    static constexpr float kNameDrop = 15.0f;

    // The UI, and how the icons' region is loaded and their components made (the UI's way by default).
    struct InitArgs : Component::InitArgs {
        UI* ui = nullptr;
        Creature* (*createEntity)(const char* typeName) = nullptr;
        Component* (*buildComponent)(Creature* entity, const Component::InitArgs* args) = nullptr;
        RawComponentList (*loadRegion)(const char* regionName) = nullptr;
    };

    struct TransitingValue {
        float radius = 0.0f;
        float angle = 0.0f;
        bool shown = false;
    };
    static const TransitingValue kClosed;
    static const TransitingValue kOpen;

    // The ring's opening (state 1) and closing (state 2) over a quarter second, each from where it stands.
    class Transition {
    public:
        explicit Transition(HUDDarkGiftSelector* owner) : m_owner(owner) {}
        // Nothing for the state it is in; 0 holds where it stands.
        void Start(int32_t state);
        void SetTime(float t);
        void Reset();
        float Elapsed() const { return m_elapsed; }
        int32_t State() const { return m_state; }
        const TransitingValue& Current() const { return m_current; }

    private:
        void Interpolate();

        TransitingValue m_start = kClosed;
        TransitingValue m_target = kClosed;
        float m_duration = 0.0f;
        float m_elapsed = 0.0f;
        TransitingValue m_current = kClosed;
        int32_t m_state = 0;
        HUDDarkGiftSelector* m_owner;
    };

    HUDDarkGiftSelector();
    ~HUDDarkGiftSelector() override;

    // Hidden; the icons and the ring from the UI region "ui/darkgifts"; the sounds, the gifts' names and
    // the font.
    void Init(const Component::InitArgs& args) override;
    using GameUIAccessor::Init;
    // The icons over the raw components of the region, with the builders given.
    void Build(RawComponentList& raws, Creature* (*createEntity)(const char* typeName),
               Component* (*buildComponent)(Creature* entity, const Component::InitArgs* args));
    // Closed at once, without selecting: every attach resets the ring.
    void OnAttach(UI* ui) override;
    // The button opens and closes, the stick moves the highlight, the ring and its icons follow.
    void Update(float dt) override;
    using GameUIAccessor::Update;
    // The highlighted gift's name, while the debug flag asks for it.
    void Draw() override;

    // Opens from the player's selection and tells the listeners; nothing when it is open.
    void Open();
    // Selects a changed highlight and tells the listeners; nothing when it is closed.
    void Close();
    bool IsOpen() const { return m_open; }

    // The ring's centre: above the player, kept inside the screen, in front of the UI.
    vyk::Matrix Place() const;
    // Icon k of n when the highlighted one is at i.
    vyk::Matrix PlaceIcon(int32_t k, int32_t n, int32_t i) const;
    // The same from a centre and the ring's state.
    static vyk::Matrix PlaceIcon(int32_t k, int32_t n, int32_t i, const TransitingValue& value,
                                 const vyk::Matrix& centre);
    // The centre from the player's position and the two view-projections.
    static vyk::Matrix Place(const vyk::Vec3& player, const vyk::Matrix& cameraViewProjection,
                             const vyk::Matrix& inverseUIViewProjection);

    int32_t Highlight() const { return m_highlight; }
    int32_t InitialSelection() const { return m_initial; }
    const Transition& GetTransition() const { return *m_transition; }
    const vyk::Array<HUDDarkGiftSelectorIcon*>& Icons() const { return m_icons; }
    // The one stick latch of every selector.
    static bool StickLatched() { return s_latch; }
    static void ClearStickLatch() { s_latch = false; }

    void PlayTransitionSound(bool opening);

private:
    // The player state while the ring may work: a player state, the HUD in mode 1 or 3, the selector on.
    malrek::MalrekState* WorkingState() const;
    void SetScreenCutFrozen(bool frozen) const;
    void StepHighlight(const malrek::MalrekState& state);
    bool IconAvailable(const malrek::MalrekState& state, int32_t slot) const;
    void ShowRing(const malrek::MalrekState& state);

    static inline bool s_latch = false;

    bool m_open = false;
    vyk::RefCountPtr<vyk::PixmapFont> m_font;
    vyk::RefCountPtr<Text> m_names[8];
    vyk::RefCountPtr<vyk::Sound> m_openSound;
    vyk::RefCountPtr<vyk::Sound> m_closeSound;
    vyk::RefCountPtr<vyk::Sound> m_hiliteSound;
    Creature* m_ringTemplate = nullptr;
    vyk::Array<HUDDarkGiftSelectorIcon*> m_icons;
    int32_t m_initial = -1;
    int32_t m_highlight = -1;
    std::unique_ptr<Transition> m_transition;
    UI* m_ui = nullptr;
};

// The icon of the selected dark gift: it flips over like a coin to a newly highlighted gift, and changes
// at once when the selection is set; full bright while the shown gift can be used, half bright otherwise.
class HUDDarkGiftIcon : public MalrekModeHUDComponent, public DarkGiftSpecific {
public:
    static constexpr float kFlipSpeed = 8.0f;

    // Its own copy of the icon texture's layer, at the target's frame.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // Follows the player's selection, then the visibility rule.
    void OnAttach(UI* ui) override;
    // The flip, then the brightness of the shown gift.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;

    // Flips to the gift of the slot about an axis turned by the angle.
    void SetHilite(int32_t slot, float angle);
    // Shows the gift of the slot at once, untilted; -1 shows none.
    void SetGift(int32_t slot);

    int32_t Gift() const { return m_shownGift; }
    int32_t TargetGift() const { return m_targetGift; }
    int32_t Frame() const { return m_textureFrame; }
    bool IsSpinning() const { return m_spinning; }
    bool HasSwitched() const { return m_switched; }
    const vyk::Vec3& FlipAxis() const { return m_flipAxis; }
    bool IsUsable() const { return m_usable; }
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    void ShowFrame();
    void SetColor(const vyk::Vec4& rgba);

    int32_t m_textureFrame = 0;
    bool m_spinning = false;
    vyk::Vec3 m_flipAxis{-1.0f, 0.0f, 0.0f};
    float m_flipTime = 0.0f;
    float m_flipSpeed = kFlipSpeed;
    bool m_switched = false;
    bool m_usable = false;
    int32_t m_targetGift = -1;
    int32_t m_shownGift = -1;
    vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};
