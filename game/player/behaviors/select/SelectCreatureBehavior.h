#pragma once

#include "game/messages/ZR2Msg.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/classdata/MalrekSelectTune.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {
class SoundInst;
}

namespace malrek {

// Which creatures a selection may pick and act on, and the animation its end requests for the pick.
class IsCreatureSelectable {
public:
    virtual ~IsCreatureSelectable() = default;
    virtual bool Test(Creature* creature, Creature* player) = 0;
};
class IsCreatureActionable {
public:
    virtual ~IsCreatureActionable() = default;
    virtual bool Test(Creature* creature, Creature* player) = 0;
};
class GetSelectCreatureFinishAnim {
public:
    virtual ~GetSelectCreatureFinishAnim() = default;
    virtual int32_t FinishAnim(Creature* selected) = 0;
};

// Charm picks creatures of category 1 that are not dying or dead, and acts on the charmable ones.
class IsCreatureCharmSelectable final : public IsCreatureSelectable {
public:
    bool Test(Creature* creature, Creature* player) override;
};
class IsCreatureCharmActionable final : public IsCreatureActionable {
public:
    bool Test(Creature* creature, Creature* player) override;
};
// Telekinesis asks the creatures.
class IsCreatureTelekinesisSelectable final : public IsCreatureSelectable {
public:
    bool Test(Creature* creature, Creature* player) override;
};
class IsCreatureTelekinesisActionable final : public IsCreatureActionable {
public:
    bool Test(Creature* creature, Creature* player) override;
};
class GetCharmFinishAnim final : public GetSelectCreatureFinishAnim {
public:
    int32_t FinishAnim(Creature* selected) override;
};
class GetTelekinesisFinishAnim final : public GetSelectCreatureFinishAnim {
public:
    int32_t FinishAnim(Creature* selected) override;
};

// Whether the creature is out of the fight for a selection: it answers state 24, or its state reads 25
// whether it answered or not.
bool IsDyingOrDead(Creature* creature);

// The record a power starts the selection with. The selection owns the objects it points to (the chooser,
// the tests and the messages) and deletes them when it ends; the names and the cue are the tuning's and
// the state's.
struct SelectCreatureInitData {
    MalrekState* state;
    int32_t word;
    int32_t aimAnim;
    bool ownsChooser;
    GetSelectCreatureFinishAnim* chooser;
    int32_t reaction;
    const vyk::String* aura;
    const vyk::String* reticleClass;
    const vyk::String* markClass;
    const vyk::String* actionMarkClass;
    // The power's cue of the player state (MalrekState::charmCue, telekinesisCue); null for none.
    vyk::SoundInst* cue;
    IsCreatureSelectable* selectable;
    IsCreatureActionable* actionable;
    DarkGiftSelectionMsg* selectionOn;
    DarkGiftTargetMsg* target;
    DarkGiftSelectionMsg* selectionOff;
};

// The records of the two powers; freed with FreePlayerInitData, which deletes what they own when no
// selection took them.
SelectCreatureInitData* BuildCharmSelection(MalrekState* state);
SelectCreatureInitData* BuildTelekinesisSelection(MalrekState* state);

// A creature shown by fading it in and out, parked far above the world: the aiming reticle and the marks.
// Made hidden; an empty class name makes none.
class SelectionFade {
public:
    // Where the fade creatures wait until they are placed.
    static constexpr float kParkHeight = 1000000.0f;

    SelectionFade(const vyk::String& className, float fadeInTime, float fadeOutTime);
    // The creature is scheduled for deletion.
    ~SelectionFade();
    SelectionFade(const SelectionFade&) = delete;
    SelectionFade& operator=(const SelectionFade&) = delete;

    // Shows or hides, at once when immediate; nothing when it already is so.
    void Set(bool show, bool immediate);
    bool IsShown() const { return m_shown; }
    Creature* GetCreature() const { return m_creature.Get(); }

private:
    void Fade(float time, const vyk::Vec4& colour);

    bool m_shown = true;
    float m_fadeInTime;
    float m_fadeOutTime;
    WeakCreature m_creature;
};

// Aiming a power at a creature ("b_selectcreature"): the stick steers an aim point ahead of the player's
// eye, the reticle follows it, and the creature nearest the aim inside the cone becomes the state's
// selectedCreature, marked as one the power can or cannot act on. It runs until its reaction changes the
// behaviour; its end requests the chooser's finish animation for the creature selected then.
class SelectBaseBehavior : public MalrekBehavior {};

class SelectCreatureBehavior : public SelectBaseBehavior {
public:
    static constexpr float kDegrees = 0.017453292f;
    static constexpr float kSelectHoldOff = 0.5f;
    // A creature's aim point is raised by this share of the eye height when it is attackable.
    static constexpr float kAttackableRaise = 0.75f;
    // Marks are placed along the line from this high above the player.
    static constexpr float kMarkEyeHeight = 96.0f;
    static constexpr uint32_t kAimMask = 8;

    ~SelectCreatureBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleHudSelectionChanged(HudSelectionChangedMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;

    // The steps of a frame, in order.
    void UpdateAim(float t);
    void PlaceAimPoint();
    void MoveReticle();
    void ChooseTarget();
    Creature* FindBestCreature();

    float yaw = 0.0f;
    float pitch = 0.0f;
    vyk::Vec3 aimPoint;
    vyk::Vec3 targetPoint;
    float selectHoldOff = 0.0f;
    float firstPickDelay = 0.0f;
    int32_t targetBone = -1;
    bool firstFrame = true;
    bool cameraLook = false;

    SelectionFade* Reticle() const { return m_reticle.get(); }
    SelectionFade* Mark() const { return m_mark.get(); }
    SelectionFade* ActionMark() const { return m_actionMark.get(); }

private:
    // Sends a copy of the selection message to every live creature that passes the selectable test.
    void BroadcastSelection(const DarkGiftSelectionMsg* message);
    const MalrekSelectTune& Tune() const;
    bool HideDuringTargeting() const;

    int32_t m_reaction = 0;
    // Not deleted when the record did not own it.
    std::unique_ptr<GetSelectCreatureFinishAnim> m_chooser;
    bool m_ownsChooser = false;
    std::unique_ptr<IsCreatureSelectable> m_selectable;
    std::unique_ptr<IsCreatureActionable> m_actionable;
    std::unique_ptr<DarkGiftSelectionMsg> m_selectionOn;
    std::unique_ptr<DarkGiftTargetMsg> m_target;
    std::unique_ptr<DarkGiftSelectionMsg> m_selectionOff;
    vyk::SoundInst* m_cue = nullptr;
    std::unique_ptr<SelectionFade> m_reticle;
    std::unique_ptr<SelectionFade> m_mark;
    std::unique_ptr<SelectionFade> m_actionMark;
};

vyk::Behavior* CreateSelectCreatureBehavior();

} // namespace malrek
