/*
 * Runs the aiming mode of a dark gift: the stick swings a point around the player and, once a
 * first delay is over, the creature nearest to that heading becomes the selected one. The Build
 * functions pack a gift's tests, messages, animations and mark classes into an init record; Init
 * takes over the owned pieces and opens the mode, and the destructor closes it. In between,
 * HandleProcess turns the aim, places the aim point, moves the reticle and chooses, in that order,
 * because each step uses what the one before left. The choice lives in
 * MalrekState::selectedCreature, which the destructor still reads for the finishing animation.
 */
#include "game/player/behaviors/select/SelectCreatureBehavior.h"

#include "game/ai/states/GetSuckedBehavior.h"
#include "game/messages/GameDebugFlags.h"
#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

constexpr int32_t kCharmGift = 4;
constexpr int32_t kTelekinesisGift = 6;
constexpr int32_t kCharmAimAnim = 156;
constexpr int32_t kCharmFinishAnim = 157;
constexpr int32_t kTelekinesisAimAnim = 161;
constexpr int32_t kTelekinesisNothingAnim = 162;
constexpr int32_t kTelekinesisAttackableAnim = 163;
constexpr int32_t kTelekinesisOtherAnim = 164;
constexpr int32_t kCharmSelectReaction = 3;
constexpr int32_t kTelekinesisSelectReaction = 30;
constexpr uint32_t kProbeOption = 2;
// Where reticle and marks stand from their spawning until they are first placed.
const vyk::Vec3 kParked{0.0f, 0.0f, SelectionFade::kParkHeight};

// The angle above the horizontal at which the point is seen from the eye.
float Elevation(const vyk::Vec3& eye, const vyk::Vec3& point)
{
    // The flat distance is not negative, so the result lies between minus and plus a quarter turn:
    // a point 3 away along the floor and 3 up gives 45 degrees.
    const vyk::Vec3 d = point - eye;
    return std::atan2(d.z, d.LengthXY());
}

DarkGiftSelectionMsg* NewSelection(Creature* player, int32_t gift, bool on)
{
    // The message belongs to the record it is put in until Init moves it into the behaviour.
    auto* message = new (vyk::AllocKind::Behaviors) DarkGiftSelectionMsg;
    message->player = player;
    message->gift = gift;
    message->on = on;
    return message;
}

DarkGiftTargetMsg* NewTarget(Creature* player, int32_t gift)
{
    auto* message = new (vyk::AllocKind::Behaviors) DarkGiftTargetMsg;
    message->player = player;
    message->gift = gift;
    return message;
}

// Deletes what a record owns; a selection that took an object left null in its place.
void ReleaseSelection(void* record)
{
    auto& selection = *static_cast<SelectCreatureInitData*>(record);
    // A chooser that is not owned is left to whoever holds it. Deleting the null pointers of a
    // record already taken does nothing.
    if (selection.ownsChooser)
        delete selection.chooser;
    delete selection.selectable;
    delete selection.actionable;
    delete selection.selectionOn;
    delete selection.target;
    delete selection.selectionOff;
}

SelectCreatureInitData* NewSelectionRecord(const SelectCreatureInitData& fields)
{
    // ReleaseSelection goes along with the block, so a record that no behaviour takes still gives
    // up its parts. The size given here is what Init later compares before it reads the record.
    auto* record = static_cast<SelectCreatureInitData*>(
        AllocPlayerInitData(sizeof(SelectCreatureInitData), &ReleaseSelection));
    *record = fields;
    return record;
}

} // namespace

bool IsDyingOrDead(Creature* creature)
{
    CreatureStateMsg state;
    const bool answered = creature->HandleMsg(state);
    // State 24 counts only when the creature handled the message, while 25 counts either way. The
    // creature must not be null; the charm tests check that first.
    return (answered && state.state == 24) || state.state == 25;
}

bool IsCreatureCharmSelectable::Test(Creature* creature, Creature*)
{
    // Wider or narrower than the actionable test by its own category check: this one decides who
    // can be picked, the other only which mark a picked creature gets.
    return creature && vyk::CreatureTypeIsCategory1(creature) && !IsDyingOrDead(creature);
}

bool IsCreatureCharmActionable::Test(Creature* creature, Creature*)
{
    return creature && IsCharmableCreature(creature) && !IsDyingOrDead(creature);
}

bool IsCreatureTelekinesisSelectable::Test(Creature* creature, Creature* player)
{
    IsTelekinesisSelectableMsg ask;
    ask.player = player;
    // The object itself decides: it has to handle the question and also answer yes. The null check
    // comes first, so the message is not sent without a creature.
    return creature && creature->HandleMsg(ask) && ask.answer;
}

bool IsCreatureTelekinesisActionable::Test(Creature* creature, Creature* player)
{
    IsTelekinesisActionableMsg ask;
    ask.player = player;
    return creature && creature->HandleMsg(ask) && ask.answer;
}

int32_t GetCharmFinishAnim::FinishAnim(Creature*)
{
    return kCharmFinishAnim;
}

int32_t GetTelekinesisFinishAnim::FinishAnim(Creature* selected)
{
    // The ending depends on what is selected at that moment: nothing gives 162, an attackable
    // creature 163 and anything else 164.
    if (!selected)
        return kTelekinesisNothingAnim;
    return vyk::IsAttackableCreature(selected) ? kTelekinesisAttackableAnim : kTelekinesisOtherAnim;
}

SelectCreatureInitData* BuildCharmSelection(MalrekState* state)
{
    const MalrekTuning& tune = *state->Tune();
    Creature* player = state->creature;
    // The values follow the field order of SelectCreatureInitData. The chooser, the two tests and
    // the three messages are new and owned by the record; the aura, the class names and the cue
    // are borrowed from the tuning and the state, which must outlive the selection.
    return NewSelectionRecord({state, 0, kCharmAimAnim, true, new (vyk::AllocKind::Behaviors) GetCharmFinishAnim,
                               kCharmSelectReaction, &tune.charmSelectAura, &tune.charmReticleClass,
                               &tune.charmMarkClass, &tune.charmActionMarkClass,
                               state->sounds[MalrekState::charmCue].get(),
                               new (vyk::AllocKind::Behaviors) IsCreatureCharmSelectable,
                               new (vyk::AllocKind::Behaviors) IsCreatureCharmActionable,
                               NewSelection(player, kCharmGift, true), NewTarget(player, kCharmGift),
                               NewSelection(player, kCharmGift, false)});
}

SelectCreatureInitData* BuildTelekinesisSelection(MalrekState* state)
{
    const MalrekTuning& tune = *state->Tune();
    Creature* player = state->creature;
    // Both selection messages are null, so creatures are told neither of the start nor of the end,
    // and a dropped target is sent nothing. The mark class is given twice, so an actionable target
    // looks the same as one that is not.
    return NewSelectionRecord(
        {state, 0, kTelekinesisAimAnim, true, new (vyk::AllocKind::Behaviors) GetTelekinesisFinishAnim,
         kTelekinesisSelectReaction, &tune.telekinesisSelectAura, &tune.telekinesisReticleClass,
         &tune.telekinesisMarkClass, &tune.telekinesisMarkClass, state->sounds[MalrekState::telekinesisCue].get(),
         new (vyk::AllocKind::Behaviors) IsCreatureTelekinesisSelectable,
         new (vyk::AllocKind::Behaviors) IsCreatureTelekinesisActionable, nullptr,
         NewTarget(player, kTelekinesisGift), nullptr});
}

SelectionFade::SelectionFade(const vyk::String& className, float fadeInTime, float fadeOutTime)
    : m_fadeInTime(fadeInTime), m_fadeOutTime(fadeOutTime)
{
    // An empty class name leaves no creature; Set then still keeps track of shown and hidden, and
    // Fade does nothing.
    if (!className.IsEmpty())
        m_creature.Set(SpawnCreatureScaled(className, kParked, vyk::Vec3(), {1.0f, 1.0f, 1.0f}, nullptr,
                                           vyk::String()));
    Set(false, true);
}

SelectionFade::~SelectionFade()
{
    // The creature is held weakly and may have gone already, so there may be nothing to delete.
    // Deletion goes through the tick's schedule, not directly.
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); tick && m_creature.Get())
        tick->ScheduleCreatureForDeletion(m_creature.Get());
}

void SelectionFade::Set(bool show, bool immediate)
{
    // A repeat of the current state is dropped, so callers can set it every frame without
    // restarting a fade under way.
    if (show == m_shown)
        return;
    m_shown = show;
    if (show)
        Fade(immediate ? 0.0f : m_fadeInTime, {1.0f, 1.0f, 1.0f, 1.0f});
    else
        Fade(immediate ? 0.0f : m_fadeOutTime, {0.0f, 0.0f, 0.0f, 0.0f});
}

void SelectionFade::Fade(float time, const vyk::Vec4& colour)
{
    Creature* creature = m_creature.Get();
    if (!creature)
        return;
    vyk::StartFadeMsg fade;
    // A single step: the one duration leads to the one colour, and a duration of 0 is used for an
    // immediate change.
    fade.durations.Add(time);
    fade.colours.Add(colour);
    creature->HandleMsg(fade);
}

// Undoes what Init opened, in an order that matters in places. The camera lets go of the reticle
// before the members, and the reticle's creature with them, are destroyed; the chooser is asked
// before it is released; and the closing broadcast needs m_selectable, which still exists while
// this body runs.
SelectCreatureBehavior::~SelectCreatureBehavior()
{
    Creature* player = GetPlayer();
    if (m_state && player) {
        PlayerCameraLink* camera = PlayerCameraLink::Get();
        camera->SelectCameraSetup("normal");
        // cameraLook is set only once MoveReticle has given the camera a cursor target, so a mode
        // that ended before that has nothing to clear.
        if (cameraLook)
            camera->ClearCursorTarget();
        if (HideDuringTargeting()) {
            vyk::HideMsg show(false);
            player->HandleMsg(show);
        }
        if (m_chooser)
            RequestAnimState(m_chooser->FinishAnim(m_state->selectedCreature.Get()));
        m_state->StopAura();
        // Without a selected gift there is no use to end.
        if (DarkGift* gift = m_state->GetSelectedGift())
            gift->Finish();
        BroadcastSelection(m_selectionOff.get());
        if (m_cue)
            m_cue->Stop();
        vyk::SoundManager* sounds = vyk::SoundManager::Instance();
        if (sounds && !m_state->Tune()->selectEndSound.IsEmpty())
            if (vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromString(m_state->Tune()->selectEndSound)))
                sound->PlayWithVolume(1.0f);
        SetCombatChecksSuspended(m_state, false);
    }
    // The unique_ptr would delete the chooser in any case, so one that is not owned is released
    // from it first.
    if (!m_ownsChooser)
        static_cast<void>(m_chooser.release());
}

void SelectCreatureBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // Stands in when no full record came: no tests, no cue and no mark creatures. The aim still
    // moves, but FindBestCreature finds nothing without a selectable test.
    SelectCreatureInitData fields{m_state, 0, 0, false, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (PlayerInitDataSize(initData) >= sizeof(SelectCreatureInitData)) {
        // The behaviour takes what the record owns; the record keeps nothing to delete.
        auto& record = *static_cast<SelectCreatureInitData*>(const_cast<void*>(initData));
        fields = record;
        // Both sides would otherwise delete the same objects, once here and once in
        // ReleaseSelection. ownsChooser may stay set in the record, as its chooser is now null.
        record.chooser = nullptr;
        record.selectable = nullptr;
        record.actionable = nullptr;
        record.selectionOn = nullptr;
        record.target = nullptr;
        record.selectionOff = nullptr;
    }
    m_chooser.reset(fields.chooser);
    m_ownsChooser = fields.ownsChooser;
    m_reaction = fields.reaction;
    m_cue = fields.cue;
    m_selectable.reset(fields.selectable);
    m_actionable.reset(fields.actionable);
    m_selectionOn.reset(fields.selectionOn);
    m_target.reset(fields.target);
    m_selectionOff.reset(fields.selectionOff);
    targetBone = -1;

    const MalrekSelectTune& tune = Tune();
    const vyk::String none;
    // A missing class becomes an empty name, which gives a SelectionFade without a creature, so
    // the code below can use all three without checking the record again.
    m_reticle = std::make_unique<SelectionFade>(fields.reticleClass ? *fields.reticleClass : none,
                                                tune.selectFadeInTime, tune.selectFadeOutTime);
    m_mark = std::make_unique<SelectionFade>(fields.markClass ? *fields.markClass : none, tune.selectFadeInTime,
                                             tune.selectFadeOutTime);
    m_actionMark = std::make_unique<SelectionFade>(fields.actionMarkClass ? *fields.actionMarkClass : none,
                                                   tune.selectFadeInTime, tune.selectFadeOutTime);

    if (m_cue)
        m_cue->Start();
    pitch = yaw = 0.0f;
    aimPoint = targetPoint = kParked;
    firstFrame = true;
    cameraLook = false;
    // Until this runs out HandleProcess does not try the reaction, and until firstPickDelay does
    // it chooses no target.
    selectHoldOff = kSelectHoldOff;
    firstPickDelay = tune.firstPickDelayTime;

    if (HideDuringTargeting()) {
        vyk::HideMsg hide(true);
        player->HandleMsg(hide);
    } else {
        // Aura and aiming animation belong to a visible player, so they are left out while the
        // debug flag hides it.
        if (fields.aura)
            m_state->StartAura(*fields.aura);
        RequestAnimState(fields.aimAnim);
    }
    // The destructor leaves the last choice in place, so it is cleared here; otherwise
    // ChooseTarget would treat it as the old target of this use.
    m_state->selectedCreature.Set(nullptr);
    PlayerCameraLink::Get()->SelectCameraSetup("select");
    BroadcastSelection(m_selectionOn.get());
    SetCombatChecksSuspended(m_state, true);
}

vyk::BehaviorCreator SelectCreatureBehavior::Kind()
{
    return CreateSelectCreatureBehavior;
}

const MalrekSelectTune& SelectCreatureBehavior::Tune() const
{
    return m_state->Tune()->select;
}

bool SelectCreatureBehavior::HideDuringTargeting() const
{
    return DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::HideMalrekDuringDarkGiftTargeting);
}

// Sends the message to the live creatures that pass this gift's selectable test. A null message
// sends nothing, which is how a gift opts out.
void SelectCreatureBehavior::BroadcastSelection(const DarkGiftSelectionMsg* message)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    Creature* player = GetPlayer();
    if (!message || !tick || !m_selectable)
        return;
    tick->LiveCreatures().ForEach([&](Creature* creature) {
        if (!m_selectable->Test(creature, player))
            return;
        // Each creature gets a fresh copy, so what one handler writes into it does not reach the
        // next or the stored message.
        DarkGiftSelectionMsg copy;
        copy.player = message->player;
        copy.gift = message->gift;
        copy.on = message->on;
        creature->HandleMsg(copy);
    });
}

void SelectCreatureBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (selectHoldOff <= 0.0f && RunReaction(m_reaction)) {
        // A reaction that ran takes the whole frame: no time is left in the message, and aiming
        // and choosing are skipped.
        msg.dt = 0.0f;
        return;
    }
    selectHoldOff -= msg.dt;
    firstPickDelay -= msg.dt;
    float t = 0.0f;
    // t is the part of the frame the animation used. The aim moves by that same time, and the
    // remainder stays in the message.
    Animate(msg, &t, true);
    msg.dt -= t;

    const MalrekSelectTune& tune = Tune();
    const float x = m_state->GetStickAxis(0);
    const float yawLimit = tune.selectYawLimit * kDegrees;
    // Only at the very limit does the body turn: the aim itself turns until then.
    if ((x < 0.0f && yaw == yawLimit) || (x > 0.0f && yaw == -yawLimit))
        TurnWithStick(tune.selectBodyTurnRate * kDegrees, t, false);
    UpdateAim(t);
    PlaceAimPoint();
    MoveReticle();
    if (firstPickDelay <= 0.0f) {
        ChooseTarget();
        // The reticle shows only while nothing is selected; with a target, one of the two marks
        // takes its place.
        m_reticle->Set(!m_state->selectedCreature.Get(), false);
    }
}

void SelectCreatureBehavior::UpdateAim(float t)
{
    const MalrekSelectTune& tune = Tune();
    // The stick's sign is turned round: at a rate of 90 degrees per second, a stick at -1 for 0.1
    // seconds adds 9 degrees of yaw.
    yaw += -m_state->GetStickAxis(0) * tune.selectYawRate * kDegrees * t;
    float step = m_state->GetStickAxis(1) * tune.selectPitchRate * kDegrees * t;
    if (DebugFlags::IsSet(kDebugFeature, FeatureDebugFlag::InvertSelectUpDown))
        step = -step;
    // Pitch waits until there is something to see, the reticle or a selected creature. Both are
    // absent until the first pick, so the aim starts out level while yaw can already move.
    if ((m_reticle && m_reticle->IsShown()) || m_state->selectedCreature.Get())
        pitch += step;
    pitch = std::clamp(pitch, -tune.selectPitchDownLimit * kDegrees, tune.selectPitchUpLimit * kDegrees);
    yaw = std::clamp(yaw, -tune.selectYawLimit * kDegrees, tune.selectYawLimit * kDegrees);
}

void SelectCreatureBehavior::PlaceAimPoint()
{
    const MalrekSelectTune& tune = Tune();
    Creature* player = GetPlayer();
    // Yaw is relative to the body, so turning the body carries the aim along.
    const float heading = player->Rotation().z + yaw;
    // The reach is split into a part along the floor and a part upwards: a reach of 100 at a pitch
    // of 30 degrees gives about 86.6 along and 50 up.
    const float level = tune.selectReach * std::cos(pitch);
    const vyk::Vec3 offset{level * std::cos(heading), level * std::sin(heading), tune.selectReach * std::sin(pitch)};
    const vyk::Vec3 eye = player->Position() + vyk::Vec3{0.0f, 0.0f, tune.selectEyeHeight};
    aimPoint = eye + offset;
    vyk::Vec3 hit = aimPoint;
    vyk::ProbeResult result;
    // Nothing in the way leaves the aim point at full reach. The player is handed to the probe,
    // which starts at its own eye.
    if (!vyk::ProbeLine(eye, &hit, player, &result, kAimMask, kProbeOption))
        return;
    const vyk::Vec3 d = hit - eye;
    const float length = d.Length();
    // The margin is kept along the floor; the aim point never passes behind the eye.
    const float kept = std::max(0.0f, d.LengthXY() - tune.selectWallMargin);
    // With a level aim, a wall 200 away and a margin of 20 the point ends up 180 from the eye. A
    // hit at the eye itself has no direction to scale, so the eye is used instead of dividing by
    // zero.
    aimPoint = length > 0.0f ? eye + d * (kept / length) : eye;
}

void SelectCreatureBehavior::MoveReticle()
{
    Creature* reticle = m_reticle ? m_reticle->GetCreature() : nullptr;
    if (!reticle)
        return;
    vyk::Vec3 step = aimPoint - reticle->Position();
    const float length = step.Length();
    const float most = Tune().reticleStep * kDegrees;
    // The first frame jumps straight from the parking place to the aim point; later ones are cut
    // to the longest step allowed. A way of 20 with a limit of 5 is scaled by 0.25, so the reticle
    // trails a fast aim.
    if (!firstFrame && length > most)
        step = step * (most / length);
    reticle->SetPosition(reticle->Position() + step);
    // Done once, on the first move, so the camera is not pointed at the reticle while it is still
    // parked.
    if (!cameraLook) {
        PlayerCameraLink::Get()->SetCursorTarget(reticle);
        cameraLook = true;
    }
    firstFrame = false;
}

// Makes the best creature the selected one, tells old and new about a change, and puts the right
// mark on it. The messages go out only when the choice changes, but the mark is placed every time,
// so it follows a moving target.
void SelectCreatureBehavior::ChooseTarget()
{
    Creature* player = GetPlayer();
    Creature* found = FindBestCreature();
    Creature* old = m_state->selectedCreature.Get();
    m_state->selectedCreature.Set(found);
    if (found != old) {
        // Bone 0 serves when the creature does not handle the question or the gift has none to
        // ask.
        targetBone = 0;
        if (found && m_target) {
            DarkGiftTargetMsg ask;
            ask.player = m_target->player;
            ask.gift = m_target->gift;
            if (found->HandleMsg(ask))
                targetBone = ask.bone;
        }
        // The creature that lost the choice is sent the same message as in the opening broadcast,
        // so it is told again that it is selectable and no more.
        if (old && m_selectionOn) {
            DarkGiftSelectionMsg back;
            back.player = m_selectionOn->player;
            back.gift = m_selectionOn->gift;
            back.on = m_selectionOn->on;
            old->HandleMsg(back);
        }
    }
    if (!found) {
        m_mark->Set(false, false);
        m_actionMark->Set(false, false);
        return;
    }
    // The selected creature's bone is looked up anew each time; targetBone was set when the
    // creature was chosen, so the -1 from Init does not get here.
    const vyk::Vec3 bone = found->GetBonePosition(int16_t(targetBone), false);
    const vyk::Vec3 from = player->Position() + vyk::Vec3{0.0f, 0.0f, kMarkEyeHeight};
    const vyk::Vec3 d = bone - from;
    const float length = d.Length();
    // The mark is pulled back from the bone towards the player the way PlaceAimPoint keeps off a
    // wall; the maximum with 0 stops it passing behind the starting height.
    const float kept = std::max(0.0f, d.LengthXY() - Tune().markPullBack);
    const vyk::Vec3 at = length > 0.0f ? from + d * (kept / length) : from;
    const bool actionable = m_actionable && m_actionable->Test(found, player);
    // Only the shown mark is moved; the other fades out where it stands.
    SelectionFade& shown = actionable ? *m_actionMark : *m_mark;
    SelectionFade& hidden = actionable ? *m_mark : *m_actionMark;
    if (Creature* mark = shown.GetCreature())
        mark->SetPosition(at);
    shown.Set(true, false);
    hidden.Set(false, false);
}

// Goes through the visible creatures that pass the selectable test, drops those outside the cone
// and returns the one with the smallest sideways angle. The vertical angle only admits or rejects;
// it does not rank.
Creature* SelectCreatureBehavior::FindBestCreature()
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    Creature* player = GetPlayer();
    if (!tick || !m_selectable)
        return nullptr;
    const MalrekSelectTune& tune = Tune();
    vyk::CreatureListOut visible;
    vyk::CollectVisibleCreatures(&visible, player, &m_state->Tune()->selectViewVolume, tick->LiveCreatures().Entries());
    vyk::Matrix camera;
    vyk::Vec3 cameraAt;
    if (PlayerCameraLink::Get()->GetCameraTransform(&camera))
        camera.GetTranslation(&cameraAt);
    const float aimElevation = Elevation(cameraAt, aimPoint);
    // Turning by the negative heading puts the aim along the x axis, so the angle of a rotated
    // offset is its deviation from the aim. With a heading of 90 degrees, a creature 10 away along
    // y turns into x = 10, y = 0 and deviates by 0.
    const float turn = -(player->Rotation().z + yaw);
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    float best = vyk::kPi;
    Creature* winner = nullptr;
    for (Creature* candidate : visible) {
        if (!m_selectable->Test(candidate, player))
            continue;
        vyk::Vec3 aim = candidate->Position();
        // Attackable creatures are aimed at above their position, by a share of the player's eye
        // height; others are aimed at their position itself.
        if (vyk::IsAttackableCreature(candidate))
            aim.z += tune.selectEyeHeight * kAttackableRaise;
        const vyk::Vec3 d = aim - player->Position();
        const float horizontal = std::fabs(std::atan2(d.x * s + d.y * c, d.x * c - d.y * s));
        if (horizontal > tune.selectConeYaw * kDegrees)
            continue;
        // Heights are compared as seen from the camera, not from the player: a creature fits when
        // it appears about level with the aim point. PlaceAimPoint must therefore have run this
        // frame.
        float vertical = Elevation(cameraAt, aim) - aimElevation;
        vyk::WrapAnglePi(&vertical);
        if (std::fabs(vertical) > tune.selectConePitch * kDegrees)
            continue;
        // Strictly smaller, so of two equal angles the creature listed first wins.
        if (horizontal < best) {
            best = horizontal;
            winner = candidate;
            // Only a winner writes this; without one the old point remains, which is why
            // HandleDraw checks for a selected creature before using it.
            targetPoint = aim;
        }
    }
    return winner;
}

// Debug lines from the eye to the aim point and, with a target, to the point it was judged by. The
// result is false whether or not lines were added.
bool SelectCreatureBehavior::HandleDraw(vyk::DrawMsg&)
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    Creature* player = GetPlayer();
    if (!device || !m_state || !player || !DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::ShowMalreksSelectAiming))
        return false;
    const vyk::Vec3 eye = player->Position() + vyk::Vec3{0.0f, 0.0f, Tune().selectEyeHeight};
    const vyk::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    device->DebugLines().Add({white, eye, white, aimPoint});
    if (m_state->selectedCreature.Get())
        device->DebugLines().Add({white, eye, white, targetPoint});
    return false;
}

bool SelectCreatureBehavior::HandleHudSelectionChanged(HudSelectionChangedMsg&)
{
    // Leaving for the ready behaviour is enough, since the destructor does the closing work:
    // camera, aura, gift, sounds and combat checks.
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    return true;
}

bool SelectCreatureBehavior::HandleCinematicStarting(CinematicStartingMsg&)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    return true;
}

vyk::Behavior* CreateSelectCreatureBehavior()
{
    // The object is not usable until Init has run, because the marks, tests and times are set
    // there.
    return new (vyk::AllocKind::Behaviors) SelectCreatureBehavior;
}

} // namespace malrek
