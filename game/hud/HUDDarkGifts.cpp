/*
 * Runs the ring on which the player picks a dark gift and the HUD icon that shows the picked one.
 * While the selector key is held, Update steps the highlight with the stick, moves the opening or
 * closing transition on and lays the ring out near the player; on release, Close hands a changed
 * highlight to the player state. The ring's icons copy their texture layer, so that frame and tint
 * are their own. The HUD icon is told of a new highlight through SetHilite and flips over to it,
 * while SetGift changes it without a flip. Gifts are numbered by slot, with -1 for none.
 */
#include "game/hud/HUDDarkGifts.h"

#include "game/hud/HUD.h"
#include "game/input/Input.h"
#include "game/messages/GameDebugFlags.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/state/MalrekState.h"
#include "game/ui/component/ColorSettable.h"
#include "game/ui/component/ScreenCut.h"
#include "game/ui/component/Text.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// The frame of the icon texture for each gift slot.
constexpr int32_t kSlotFrames[kDarkGiftCount] = {5, 6, 2, 3, 1, 7, 4};
// Goes slot for slot with kSlotFrames: slot 0 has frame 5 and the first name here. A change to the
// order of the slots must touch both tables.
constexpr const char* kSlotNames[kDarkGiftCount] = {
    "stealth_dark_gift_name", "rupture_dark_gift_name", "superjump_dark_gift_name", "speed_dark_gift_name",
    "charm_dark_gift_name",   "fury_dark_gift_name",    "telekinesis_dark_gift_name"};
constexpr const char* kNoGiftName = "none_dark_gift_name";
// The debug flag of the game's feature group that shows the highlighted gift's name on the ring.
constexpr uint32_t kShowGiftNameFlag = 7;

vyk::RenderContext* ContextOf(Creature* entity)
{
    return entity ? entity->GetModelInstance().GetRenderContext() : nullptr;
}

// The entity's own copy of the icon texture's layer, at the frame.
void ShowIconFrame(Creature* entity, int32_t frame, bool overrideLayer)
{
    vyk::RenderContext* context = ContextOf(entity);
    if (!context)
        return;
    // If the copy fails, the frame is left as it is, since setting it could change a layer that
    // other entities share.
    if (overrideLayer && !context->OverrideMaterialLayer(DarkGiftSpecific::kIconTextureKey,
                                                         DarkGiftSpecific::kIconTextureLayer))
        return;
    context->SetTextureFrame(DarkGiftSpecific::kIconTextureKey, frame, DarkGiftSpecific::kIconTextureLayer);
    context->Commit();
}

const DarkGift* GiftOf(const malrek::MalrekState& state, int32_t slot)
{
    return state.GetGift(slot);
}

vyk::Vec3 TranslationOf(const vyk::Matrix& m)
{
    vyk::Vec3 t;
    m.GetTranslation(&t);
    return t;
}

} // namespace

int32_t DarkGiftSpecific::TextureFrame(int32_t slot)
{
    return slot >= 0 && slot < kDarkGiftCount ? kSlotFrames[slot] : 0;
}

const char* DarkGiftSpecific::NameKey(int32_t slot)
{
    return slot >= 0 && slot < kDarkGiftCount ? kSlotNames[slot] : kNoGiftName;
}

// --- The ring's icons ---

// The ring goes with its entity, which the world ends, perhaps first: a ring gone is no child any more.
HUDDarkGiftSelectorIcon::~HUDDarkGiftSelectorIcon()
{
    if (m_ring && HasChild(m_ring))
        RemoveChild(m_ring);
}

void HUDDarkGiftSelectorIcon::Init(const Component::InitArgs& args)
{
    GameUIAccessor::Init(args);
    const auto* own = dynamic_cast<const InitArgs*>(&args);
    if (own) {
        m_slot = own->slot;
        if (own->ringTemplate) {
            Creature* (*create)(const char*) = own->createEntity ? own->createEntity : UI::CreateEntity;
            Component* (*build)(Creature*, const Component::InitArgs*) =
                own->buildComponent ? own->buildComponent
                                    : static_cast<Component* (*)(Creature*, const Component::InitArgs*)>(
                                          UI::BuildComponent);
            // The template itself is not shown on an icon; just its class name is used to make the
            // new entity.
            const CreatureFactory* ringClass = own->ringTemplate->GetClass();
            // Each icon's own ring: a new entity of the template's class.
            if (Creature* entity = ringClass ? create(ringClass->GetClassName().CText()) : nullptr) {
                m_ring = build(entity, nullptr);
                MakeComponent("Component", entity, m_ring);
                if (m_ring) {
                    AddChild(m_ring);
                    // Its own colours, which follow its icon's.
                    if (vyk::RenderContext* context = ContextOf(entity))
                        context->OverrideMaterialLayer(0, 0);
                }
            }
        }
    }
    // Comes after the ring is made, so that the one call hides icon and ring together.
    SetVisible(false);
    ShowIconFrame(Entity(), TextureFrame(m_slot), true);
}

void HUDDarkGiftSelectorIcon::SetTransform(const vyk::Matrix& transform)
{
    GameUIAccessor::SetTransform(transform);
    if (m_ring)
        m_ring->SetTransform(transform);
}

void HUDDarkGiftSelectorIcon::SetVisible(bool visible)
{
    GameUIAccessor::SetVisible(visible);
    if (m_ring)
        m_ring->SetVisible(visible);
}

void HUDDarkGiftSelectorIcon::SetAvailable(bool available)
{
    m_available = available;
    Tint();
}

void HUDDarkGiftSelectorIcon::SetUsable(bool usable)
{
    m_usable = usable;
    Tint();
}

// Availability wins over usability: an unavailable gift is fully transparent whatever m_usable
// says, a usable one is shown in full colour, and one that is available but not usable now is
// darkened to half.
void HUDDarkGiftSelectorIcon::Tint()
{
    if (!m_available)
        m_colour = vyk::Vec4{1.0f, 1.0f, 1.0f, 0.0f};
    else if (m_usable)
        m_colour = vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    else
        m_colour = vyk::Vec4{0.5f, 0.5f, 0.5f, 1.0f};
    SetEntityColor(Entity(), m_colour);
    // The ring goes with its icon: an unavailable gift leaves no ring on the screen either.
    if (m_ring)
        SetEntityColor(m_ring->Entity(), m_colour);
}

// --- The ring's transition ---

const HUDDarkGiftSelector::TransitingValue HUDDarkGiftSelector::kClosed{0.0f, -0.75f * kPi, false};
// The closed ring has no radius and is turned by -135 degrees. Opening widens it to full radius
// while it unwinds to angle 0, and closing runs the same way back.
const HUDDarkGiftSelector::TransitingValue HUDDarkGiftSelector::kOpen{1.0f, 0.0f, true};

// State 1 opens, 2 closes and 0 is rest. Asking for the state that is already running changes
// nothing, so neither the clock nor the sound starts over.
void HUDDarkGiftSelector::Transition::Start(int32_t state)
{
    if (state == m_state)
        return;
    // Starts from where the ring is now, not from an end position, so turning back halfway makes
    // no jump: closing at radius 0.5 shrinks from 0.5 to 0, over the full duration.
    m_start = m_current;
    m_elapsed = 0.0f;
    if (state == 1) {
        m_target = kOpen;
        m_duration = kTransitionSeconds;
        if (m_owner)
            m_owner->PlayTransitionSound(true);
    } else if (state == 2) {
        m_target = kClosed;
        m_duration = kTransitionSeconds;
        if (m_owner)
            m_owner->PlayTransitionSound(false);
    } else {
        m_target = m_current;
        m_duration = 0.0f;
    }
    m_state = state;
}

// Takes the time since Start, not a frame's step. At rest just the clock is stored; it may keep
// growing, because Start sets it back to 0.
void HUDDarkGiftSelector::Transition::SetTime(float t)
{
    m_elapsed = t;
    if (m_state == 0)
        return;
    if (t < m_duration) {
        if (t <= 0.0f)
            m_current = m_start;
        else
            Interpolate();
        return;
    }
    // Takes the exact end value instead of an interpolated one, so a long frame cannot overshoot.
    // For closing this is also the moment shown turns false.
    m_current = m_state == 1 ? kOpen : kClosed;
    m_state = 0;
}

// Jumps to closed without a sound, unlike Start(2).
void HUDDarkGiftSelector::Transition::Reset()
{
    m_start = m_target = m_current = kClosed;
    m_elapsed = m_duration = 0.0f;
    m_state = 0;
}

void HUDDarkGiftSelector::Transition::Interpolate()
{
    // SetTime calls this just for times above 0 and below the duration, so the divisor is
    // positive. Halfway through an opening from rest, f is 0.5, the radius 0.5 and the angle -67.5
    // degrees.
    const float f = m_elapsed / m_duration;
    m_current.radius = m_start.radius + f * (m_target.radius - m_start.radius);
    m_current.angle = m_start.angle + f * (m_target.angle - m_start.angle);
    // Stays true through a closing too, so that the ring is seen shrinking until SetTime puts in
    // kClosed.
    m_current.shown = true;
}

// --- The selector ---

HUDDarkGiftSelector::HUDDarkGiftSelector()
    : m_icons(vyk::AllocKind::Ui), m_transition(std::make_unique<Transition>(this))
{
}

// The icons go with their entities, the region's, which the world ends.
HUDDarkGiftSelector::~HUDDarkGiftSelector()
{
    for (HUDDarkGiftSelectorIcon* icon : m_icons)
        if (HasChild(icon))
            RemoveChild(icon);
}

void HUDDarkGiftSelector::Init(const Component::InitArgs& args)
{
    GameUIAccessor::Init(args);
    const auto* own = dynamic_cast<const InitArgs*>(&args);
    m_ui = own ? own->ui : nullptr;
    SetVisible(false);
    // Arguments may bring their own loader and makers; for each one left null, or with arguments
    // of another type, the UI's own are used.
    RawComponentList raws = own && own->loadRegion ? own->loadRegion(kRegionName) : UI::LoadRegion(kRegionName);
    Component* (*build)(Creature*, const Component::InitArgs*) =
        static_cast<Component* (*)(Creature*, const Component::InitArgs*)>(UI::BuildComponent);
    Build(raws, own && own->createEntity ? own->createEntity : UI::CreateEntity,
          own && own->buildComponent ? own->buildComponent : build);
}

// Slots whose raw component is missing, or does not become a selector icon, are skipped. The
// position in m_icons may therefore differ from the slot: without an icon for slot 2, position 2
// holds slot 3. Code that needs the gift has to ask the icon for its Slot().
void HUDDarkGiftSelector::Build(RawComponentList& raws, Creature* (*createEntity)(const char* typeName),
                                Component* (*buildComponent)(Creature* entity, const Component::InitArgs* args))
{
    m_ringTemplate = FetchRawComponent(raws, kRingName);
    for (int32_t slot = 0; slot < kDarkGiftCount; ++slot) {
        HUDDarkGiftSelectorIcon::InitArgs iconArgs;
        iconArgs.slot = slot;
        iconArgs.ringTemplate = m_ringTemplate;
        iconArgs.createEntity = createEntity;
        iconArgs.buildComponent = buildComponent;
        Creature* raw = FetchRawComponent(raws, kIconNames[slot]);
        Component* built = raw ? buildComponent(raw, &iconArgs) : nullptr;
        if (!built)
            continue;
        auto* icon = dynamic_cast<HUDDarkGiftSelectorIcon*>(built);
        MakeComponent("HUDDarkGiftSelectorIcon", raw, icon);
        if (!icon)
            continue;
        m_icons.Add(icon);
        AddChild(icon);
    }
    m_openSound = UI::GetSound(kOpenSound);
    m_closeSound = UI::GetSound(kCloseSound);
    m_hiliteSound = UI::GetSound(kHiliteSound);
    auto* game = dynamic_cast<GameUI*>(m_ui);
    const vyk::StringTable* table = game ? game->GetStringTable().Get() : nullptr;
    // The names are shifted by one to make room for no gift at 0, so a highlight of -1 reads entry
    // 0 and slot 3 reads entry 4.
    m_names[0] = UI::GetText(table, kNoGiftName);
    for (int32_t slot = 0; slot < kDarkGiftCount; ++slot)
        m_names[slot + 1] = UI::GetText(table, kSlotNames[slot]);
    if (vyk::PixmapFontManager* fonts = vyk::PixmapFontManager::Instance())
        m_font = fonts->GetFont(vyk::Symbol::FromText(kFontName));
}

// Forces the ring shut whenever the tree attaches it. Unlike Close it plays no sound and hands no
// gift to the player, but it does release the screen cut and tell the listeners, whose work on
// Opened would otherwise not be undone.
void HUDDarkGiftSelector::OnAttach(UI* /*ui*/)
{
    if (OwnVisible())
        SetVisible(false);
    m_transition->Reset();
    if (m_open) {
        // Cleared before the listeners hear of it, so that one which causes another attach does
        // not set off a second Closed.
        m_open = false;
        SetScreenCutFrozen(false);
        Notify(&HUDDarkGiftSelectorListener::Closed, this);
    }
}

// The player state while the selector may work, else null: it takes a HUD with the selector
// enabled, in one of the two modes that show the player's elements. On null, Update skips the
// whole frame, so the key is not read and the transition stands still.
malrek::MalrekState* HUDDarkGiftSelector::WorkingState() const
{
    GameUI* ui = GetGameUI();
    malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    const HUD* hud = HUDOf(ui);
    if (!state || !hud || !hud->IsSelectorEnabled())
        return nullptr;
    const int32_t mode = hud->Mode();
    return mode == HUD::kModePlayer || mode == HUD::kModePlayerAndEnemy ? state : nullptr;
}

// Open freezes the cut; Close and OnAttach release it. A new way of ending the open state has to
// release it too.
void HUDDarkGiftSelector::SetScreenCutFrozen(bool frozen) const
{
    if (const HUD* hud = HUDOf(GetGameUI()))
        if (ScreenCut* cut = hud->GetScreenCut())
            cut->SetFrozen(frozen);
}

void HUDDarkGiftSelector::Update(float dt)
{
    malrek::MalrekState* state = WorkingState();
    if (!state)
        return;
    // The ring follows the key's held state, not its press, so it opens even if the key was
    // already down when the selector began to work.
    const bool held = (Input::Instance()->Digital(kSelectorChannel) & vyk::DigitalDown) != 0;
    if (m_open && !held)
        Close();
    else if (!m_open && held)
        Open();
    // Stepped after the key is read, so a transition started in this frame already moves in it.
    m_transition->SetTime(m_transition->Elapsed() + dt);
    if (m_open) {
        // A gift can stop being available while the ring is open; the player's selection is then
        // cleared without waiting for the key's release.
        if (m_highlight >= 0 && !IconAvailable(*state, m_highlight))
            state->SelectDarkGift(-1);
        StepHighlight(*state);
    }
    // Visibility follows the transition and not m_open, which is already false while the ring is
    // still shrinking.
    const bool shown = m_transition->Current().shown;
    if (OwnVisible() && !shown) {
        SetVisible(false);
        // Hiding has to reach the icons one by one; for showing, ShowRing does that.
        for (HUDDarkGiftSelectorIcon* icon : m_icons)
            icon->SetVisible(false);
    } else if (!OwnVisible() && shown) {
        SetVisible(true);
    }
    if (OwnVisible())
        ShowRing(*state);
}

// A gift counts as available only with an icon for it: the stepping never stops on a gift it cannot show.
bool HUDDarkGiftSelector::IconAvailable(const malrek::MalrekState& state, int32_t slot) const
{
    bool hasIcon = false;
    for (const HUDDarkGiftSelectorIcon* icon : m_icons)
        hasIcon = hasIcon || icon->Slot() == slot;
    const DarkGift* gift = GiftOf(state, slot);
    return hasIcon && gift && gift->IsAvailable();
}

// Moves the highlight one available gift per push of the stick: left goes down through the slots,
// right goes up, both wrapping round. The latch set at the end blocks further steps until the
// stick is back in the dead zone.
void HUDDarkGiftSelector::StepHighlight(const malrek::MalrekState& state)
{
    const float x = state.input ? state.input->Analog(kStickChannel) : 0.0f;
    if (x >= -kDeadZone && x <= kDeadZone) {
        s_latch = false;
        return;
    }
    if (s_latch)
        return;
    // The loop below ends only at an available gift, so with none it would run forever.
    bool any = false;
    for (int32_t slot = 0; slot < kDarkGiftCount; ++slot)
        any = any || IconAvailable(state, slot);
    if (!any)
        return;
    do {
        // From no highlight, left begins at the last slot and right at slot 0. With seven slots, a
        // push left from 0 tries 6, then 5 and so on; if 6 and 5 are unavailable it stops at 4.
        // With a single available gift it comes back to that one.
        if (x < -kDeadZone)
            m_highlight = m_highlight <= 0 ? kDarkGiftCount - 1 : m_highlight - 1;
        else
            m_highlight = m_highlight < 0 || m_highlight >= kDarkGiftCount - 1 ? 0 : m_highlight + 1;
    } while (!IconAvailable(state, m_highlight));
    const int32_t n = m_icons.Count();
    // The angle sets the direction in which the HUD icon flips. With seven icons, slot 2 gives 4
    // pi / 7, about 103 degrees, which is its place on the open ring.
    if (HUD* hud = HUDOf(GetGameUI()))
        if (HUDDarkGiftIcon* icon = hud->DarkGiftIcon())
            icon->SetHilite(m_highlight, n > 0 ? 2.0f * kPi * float(m_highlight) / float(n) : 0.0f);
    PlaySound2D(m_hiliteSound);
    s_latch = true;
}

void HUDDarkGiftSelector::ShowRing(const malrek::MalrekState& state)
{
    SetTransform(Place());
    const int32_t n = m_icons.Count();
    // Stays n when no icon carries the highlight. PlaceIcon then finds no icon equal to it, so all
    // are drawn at the small scale and stacked in plain index order.
    int32_t highlighted = n;
    for (int32_t k = 0; k < n; ++k)
        if (m_icons[k]->Slot() == m_highlight)
            highlighted = k;
    for (int32_t k = 0; k < n; ++k) {
        HUDDarkGiftSelectorIcon* icon = m_icons[k];
        const DarkGift* gift = GiftOf(state, icon->Slot());
        icon->SetTransform(PlaceIcon(k, n, highlighted));
        icon->SetVisible(true);
        // Refreshed in each frame the ring shows, so a gift that becomes usable or is lost changes
        // its tint while the ring is open.
        icon->SetAvailable(gift && gift->IsAvailable());
        icon->SetUsable(gift && gift->CanUse());
    }
}

void HUDDarkGiftSelector::Open()
{
    if (m_open)
        return;
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    // Kept so that Close can tell whether the player chose anything new. A selection outside the
    // slots counts as none, which makes both values -1.
    m_initial = state ? state->GetSelected() : -1;
    if (m_initial < 0 || m_initial >= kDarkGiftCount)
        m_initial = -1;
    m_highlight = m_initial;
    m_transition->Start(1);
    m_open = true;
    SetScreenCutFrozen(true);
    Notify(&HUDDarkGiftSelectorListener::Opened, this);
}

void HUDDarkGiftSelector::Close()
{
    if (!m_open)
        return;
    m_open = false;
    SetScreenCutFrozen(false);
    m_transition->Start(2);
    // Opening and releasing without a change leaves the player's selection alone. A new choice is
    // handed over before the listeners hear Closed, so they already find it in the player state.
    if (m_highlight != m_initial) {
        GameUI* ui = GetGameUI();
        if (malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr)
            state->SelectDarkGift(m_highlight);
    }
    Notify(&HUDDarkGiftSelectorListener::Closed, this);
}

void HUDDarkGiftSelector::PlayTransitionSound(bool opening)
{
    PlaySound2D(opening ? m_openSound : m_closeSound);
}

// Carries a point above the player from the world camera's view into the UI's. The point is
// projected with the world camera, held inside the screen margins, then taken back through the
// inverse of the UI's own projection and set at a fixed depth.
vyk::Matrix HUDDarkGiftSelector::Place(const vyk::Vec3& player, const vyk::Matrix& cameraViewProjection,
                                       const vyk::Matrix& inverseUIViewProjection)
{
    vyk::Vec4 clip;
    cameraViewProjection.TransformPoint(&clip, vyk::Vec3{player.x, player.y, player.z + kHeight});
    const float w = clip.w;
    // A w of 0 cannot be divided by; the ring then falls back to the middle of the screen's range.
    float x = w != 0.0f ? clip.x / w : 0.0f;
    float y = w != 0.0f ? clip.y / w : 0.0f;
    // The screen runs from -1 to 1, and the ring's centre stays a margin away from each edge. With
    // a margin of 0.2, for instance, an x of 0.95 would become 0.8.
    if (x - kMarginX < -1.0f)
        x = kMarginX - 1.0f;
    else if (x + kMarginX > 1.0f)
        x = 1.0f - kMarginX;
    if (y - kMarginY < -1.0f)
        y = kMarginY - 1.0f;
    else if (y + kMarginY > 1.0f)
        y = 1.0f - kMarginY;
    vyk::Vec4 back;
    // Multiplying by w undoes the division above, since the inverse matrix expects clip
    // coordinates. The result needs a division by its own w in turn.
    inverseUIViewProjection.TransformVec4(&back, vyk::Vec4{x * w, y * w, clip.z, w});
    vyk::Matrix place;
    const float bw = back.w != 0.0f ? back.w : 1.0f;
    place.SetTranslation(vyk::Vec3{back.x / bw, back.y / bw, kDepth});
    return place;
}

vyk::Matrix HUDDarkGiftSelector::Place() const
{
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    const vyk::Vec3 player = state && state->creature ? TranslationOf(*state->creature->GetTransform()) : vyk::Vec3{};
    return ui ? Place(player, ui->CameraViewProjection(), ui->InverseViewProjection()) : vyk::Matrix();
}

vyk::Matrix HUDDarkGiftSelector::PlaceIcon(int32_t k, int32_t n, int32_t i, const TransitingValue& value,
                                           const vyk::Matrix& centre)
{
    // Counts the steps from the highlighted icon round the ring, from 0 to n - 1, and becomes the
    // depth offset, so no two icons share a depth. With n 7 and i 5, icon 5 gets 0, icon 6 gets 1
    // and icon 1 gets 1 - 5 + 7 = 3.
    const int32_t rel = k - i + (k < i ? n : 0);
    const float scale = k == i ? 0.75f : 0.5f;
    float a = n > 0 ? 2.0f * kPi * float(k) / float(n) : 0.0f;
    // A quarter turn puts a pair side by side: on the open ring icon 0 lies at -x and icon 1 at
    // +x, where they would otherwise stand one above the other.
    if (n == 2)
        a -= 0.5f * kPi;
    // Negative, so that the icons run clockwise from the top. On an open ring of four, icon 0 is
    // at (0, r) and icon 1 at (r, 0).
    const float turn = -a - value.angle;
    const vyk::Vec3 offset{0.0f, value.radius * kRadius, float(rel) * kStackStep};
    const float c = std::cos(turn), s = std::sin(turn);
    const vyk::Vec3 turned{offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z};
    vyk::Matrix icon;
    icon.SetTranslation(turned);
    icon.PreScale(scale, scale, scale);
    // The icon's own scale and offset first, then the ring's centre: the offset is not scaled with it.
    vyk::Matrix placed;
    placed.Multiply(centre, icon);
    return placed;
}

vyk::Matrix HUDDarkGiftSelector::PlaceIcon(int32_t k, int32_t n, int32_t i) const
{
    return PlaceIcon(k, n, i, m_transition->Current(), Place());
}

void HUDDarkGiftSelector::Draw()
{
    if (!DebugFlags::IsSet(kDebugFeature, kShowGiftNameFlag))
        return;
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    vyk::TextRenderer* renderer = device ? device->GetTextRenderer() : nullptr;
    // No icon has slot -1, so IconAvailable also turns away an empty highlight before it is used
    // as an index below.
    if (!state || !renderer || !m_font || !IconAvailable(*state, m_highlight))
        return;
    Text* name = m_names[m_highlight + 1].Get();
    if (!name)
        return;
    vyk::Vec3 centre = TranslationOf(GetTransform());
    centre.y -= kNameDrop;
    vyk::Vec4 clip;
    ui->ViewProjection().TransformPoint(&clip, centre);
    if (clip.w == 0.0f)
        return;
    renderer->SetFont(m_font.Get());
    name->Measure(*renderer);
    // Half the width is taken off so that the name is centred under the ring: at x 0.1 and width
    // 0.4 it starts at -0.1.
    name->Draw(clip.x / clip.w - name->Width() / 2.0f, clip.y / clip.w, *renderer, vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
}

// --- The icon of the selected gift ---

void HUDDarkGiftIcon::Init(const InitArgs& args)
{
    MalrekModeHUDComponent::Init(args);
    ShowIconFrame(Entity(), m_textureFrame, true);
}

void HUDDarkGiftIcon::OnAttach(UI* ui)
{
    const GameUI* game = dynamic_cast<GameUI*>(ui);
    const malrek::MalrekState* state = game ? game->PlayerState() : nullptr;
    if (state) {
        const DarkGift* selected = state->GetSelectedGift();
        const int32_t slot = selected ? state->GetSelected() : -1;
        // SetGift breaks off a flip, so it is called only when the icon does not already stand for
        // the selected gift.
        if (slot != m_shownGift)
            SetGift(slot);
    }
    MalrekModeHUDComponent::OnAttach(ui);
}

void HUDDarkGiftIcon::SetHilite(int32_t slot, float angle)
{
    // m_shownGift is the gift whose picture is on the icon. If a flip has not yet reached its
    // middle, that is still the old one: when a flip from 2 to 3 is redirected to 4 early on, the
    // icon goes from 2 to 4 and 3 is not seen.
    if (!m_spinning || m_switched)
        m_shownGift = m_targetGift;
    m_targetGift = slot;
    m_textureFrame = TextureFrame(slot);
    const float c = std::cos(-angle), s = std::sin(-angle);
    // Lies in the icon's plane, at right angles to the gift's direction on the ring, so the icon
    // tips along that direction. For angle 0, the top, the axis is (-1, 0, 0).
    m_flipAxis = vyk::Vec3{-c, -s, 0.0f};
    m_flipTime = 0.0f;
    m_switched = false;
    m_spinning = true;
}

void HUDDarkGiftIcon::SetGift(int32_t slot)
{
    m_targetGift = m_shownGift = slot;
    m_textureFrame = TextureFrame(slot);
    m_spinning = false;
    // Puts the icon upright again, in case a flip was broken off halfway.
    SetTransform(GetWorldMatrix());
    ShowFrame();
}

void HUDDarkGiftIcon::Update(float dt)
{
    if (m_spinning) {
        m_flipTime += dt;
        float a = m_flipTime * m_flipSpeed;
        // At a quarter turn the icon is edge-on, so the change of picture is not seen. A frame
        // long enough to pass both limits runs this block and the next, so the new picture is
        // still set.
        if (!m_switched && a >= 0.5f * kPi) {
            ShowFrame();
            m_shownGift = m_targetGift;
            m_switched = true;
        }
        if (a >= kPi) {
            a = kPi;
            m_spinning = false;
        }
        vyk::Matrix turn;
        // Half a turn is taken off after the change, so the new picture swings in from the other
        // side and is not mirrored: 0.6 pi becomes -0.4 pi, and the flip ends at exactly 0.
        turn.SetAxisAngle(m_flipAxis, m_switched ? a - kPi : a);
        vyk::Matrix transform;
        transform.Multiply(turn, GetWorldMatrix());
        SetTransform(transform);
    }
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    if (!state)
        return;
    // Follows the gift on show, so the shade changes together with the picture in mid-flip and not
    // when the highlight moves. With no gift the icon is darkened as well.
    const DarkGift* gift = state->GetGift(m_shownGift);
    m_usable = gift && gift->CanUse();
    const float shade = m_usable ? 1.0f : 0.5f;
    SetColor(vyk::Vec4{shade, shade, shade, 1.0f});
}

void HUDDarkGiftIcon::ShowFrame()
{
    // No new copy of the layer is asked for, because Init has already made the icon's own.
    ShowIconFrame(Entity(), m_textureFrame, false);
}

void HUDDarkGiftIcon::SetColor(const vyk::Vec4& rgba)
{
    m_colour = rgba;
    SetEntityColor(Entity(), rgba);
}
