/*
 * Carries out the messages that pick up, draw, sheathe and drop the player's weapon, a separate
 * creature held by handle in m_state. HandleWeaponLink picks the step by the message's action, and
 * the steps share LinkWeapon, which attaches whatever m_state.weapon holds to the joint the
 * message names. Each step also tells the weapon its new state and keeps the flags in m_state in
 * line, since other code reads those flags rather than asking the weapon. Blur requests go to the
 * weapon in hand, or else to the spawned creature, which is first laid along a bone.
 */
#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/messages/ZR2Msg.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"

#include <cmath>

namespace malrek {

namespace {

int32_t TellWeaponState(Creature* weapon, int32_t state, bool flag)
{
    WeaponStateMsg told;
    told.state = state;
    told.flag = flag;
    // The weapon's own answer is passed back; DropWeapon returns it to its caller.
    return weapon->HandleMsg(told);
}

// Euler angles (radians) that turn the x axis along the direction.
vyk::Vec3 AnglesAlong(const vyk::Vec3& direction)
{
    // The pitch is negated, so a direction of (1, 0, 1) gives -pi/4 about y and 0 about z.
    const float across = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    return {0.0f, -std::atan2(direction.z, across), std::atan2(direction.y, direction.x)};
}

} // namespace

// A weapon is attached twice: by message, so that it knows its holder, and by skeleton, so that it
// follows the joint. If either side has no animation, only the message is sent.
void MalrekTopLevelBehavior::LinkWeapon(WeaponLinkMsg& msg)
{
    Creature* weapon = m_state.weapon.Get();
    Creature* player = Player();
    if (!weapon)
        return;
    LinkMsg link;
    link.link = 1;
    link.holder = player;
    weapon->HandleMsg(link);
    vyk::AnimationInst* own = weapon->GetAnimationInst();
    vyk::AnimationInst* parent = player ? player->GetAnimationInst() : nullptr;
    if (own && parent)
        own->Link(parent, msg.linkJoint, 0, nullptr, nullptr);
}

void MalrekTopLevelBehavior::DrawWeapon(WeaponLinkMsg& msg)
{
    Creature* weapon = m_state.weapon.Get();
    if (!weapon)
        return;
    Creature* player = Player();
    LinkWeapon(msg);
    TellWeaponState(weapon, kWeaponDrawn, m_state.stealthState != 0);
    // A weapon drawn in stealth raises no event for other creatures.
    if (m_state.stealthState == 0) {
        InterestingEventMsg drawn;
        drawn.source = player;
        drawn.kind = kWeaponDrawnEvent;
        drawn.loudness = m_state.GetStealthFactor();
        vyk::BroadcastMsgToCreatures(drawn, player);
    }
    m_state.flags |= MalrekState::WeaponHeld;
    m_state.weaponPose = MalrekState::kWeaponPoseDrawn;
    // The flag is cleared for every other kind, so that it can't linger from a two-handed weapon
    // drawn earlier.
    if (msg.weaponKind == 2)
        m_state.flags |= MalrekState::WeaponTwoHanded;
    else
        m_state.flags &= ~uint32_t(MalrekState::WeaponTwoHanded);
    // The sequence is asked of the weapon in m_state, and the false sends it to the machine as an
    // ordinary sequence, not as a draw or sheath.
    m_state.PlayWeaponSequence(kWeaponInHandSequence, kWeaponInHandLayer, false);
}

bool MalrekTopLevelBehavior::GetCombatMode(vyk::IsInCombatModeMsg& msg)
{
    msg.inCombat = m_state.IsInCombatMode();
    return true;
}

void MalrekTopLevelBehavior::PickUpWeapon(WeaponLinkMsg& msg)
{
    // A weapon named in the message replaces the remembered candidate; without one, the candidate
    // stored earlier is picked up.
    if (msg.weapon)
        m_state.pickupCandidate.Set(msg.weapon);
    Creature* candidate = m_state.pickupCandidate.Get();
    if (!candidate)
        return;
    // The old weapon must go before the handle is overwritten, or it would stay attached to the
    // player with nothing here pointing to it.
    if (m_state.weapon.Get())
        DropWeapon(msg);
    m_state.weapon.Set(candidate);
    // LinkWeapon reads m_state.weapon, so it has to follow the assignment above.
    LinkWeapon(msg);
    TellWeaponState(candidate, kWeaponPickedUp, false);
    m_state.flags |= MalrekState::WeaponCarried | MalrekState::WeaponHeld;
}

void MalrekTopLevelBehavior::SheatheWeapon(WeaponLinkMsg& msg)
{
    if (Creature* weapon = m_state.weapon.Get()) {
        // Linking again moves the weapon from the hand to the joint given for the sheath, which is
        // also remembered.
        LinkWeapon(msg);
        TellWeaponState(weapon, kWeaponSheathed, m_state.stealthState != 0);
        m_state.sheathBone = msg.linkJoint;
    }
    // WeaponCarried stays set: a sheathed weapon is still carried, just not held.
    m_state.flags &= ~uint32_t(MalrekState::WeaponHeld | MalrekState::WeaponTwoHanded);
    Creature* player = Player();
    if (vyk::AnimationInst* animation = player ? player->GetAnimationInst() : nullptr)
        animation->RequestState(-1, static_cast<vyk::AnimOwner*>(player), kWeaponInHandLayer);
}

bool MalrekTopLevelBehavior::DropWeapon(WeaponLinkMsg&)
{
    Creature* weapon = m_state.weapon.Get();
    if (!weapon)
        return false;
    // Stealth tints the weapon along with the player, and the fade back on leaving stealth reaches
    // only the weapon in m_state. One dropped in the middle of stealth therefore needs its own
    // fade to full white.
    if (m_state.stealthState == 1) {
        vyk::StartFadeMsg fade;
        fade.durations.Add(m_state.ClassData().UnfadeTime());
        fade.colours.Add(vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
        weapon->HandleMsg(fade);
    }
    LinkMsg unlink;
    unlink.link = 0;
    unlink.holder = Player();
    weapon->HandleMsg(unlink);
    if (vyk::AnimationInst* animation = weapon->GetAnimationInst())
        animation->Unlink();
    const bool answer = TellWeaponState(weapon, MalrekState::kWeaponDropped, false);
    // Only the handle is cleared. The flags stay as they are, and PickUpWeapon sets the carried
    // and held ones again for the new weapon.
    m_state.weapon.Set(nullptr);
    return answer;
}

// The actions are 0 for picking up, 1 for drawing and 2 for sheathing. Others change nothing but
// still count as handled.
bool MalrekTopLevelBehavior::HandleWeaponLink(WeaponLinkMsg& msg)
{
    switch (msg.action) {
    case 0:
        PickUpWeapon(msg);
        break;
    case 1:
        DrawWeapon(msg);
        break;
    case 2:
        SheatheWeapon(msg);
        break;
    default:
        break;
    }
    return true;
}

bool MalrekTopLevelBehavior::HandleDropWeapon(DropWeaponMsg&)
{
    // This is the state's own drop, which also sets the weapon on the ground and clears its flags,
    // unlike the DropWeapon above.
    m_state.DropWeapon();
    return true;
}

bool MalrekTopLevelBehavior::HandleGetWeapons(GetWeaponsMsg& msg)
{
    if (Creature* weapon = m_state.weapon.Get()) {
        GetWeaponStateMsg asked;
        weapon->HandleMsg(asked);
        msg.weapons.Add(WeaponListEntry{weapon, asked.state});
    }
    return true;
}

bool MalrekTopLevelBehavior::HandleBlurControl(BlurControlMsg& msg)
{
    Creature* weapon = m_state.weapon.Get();
    if (weapon && (m_state.flags & MalrekState::WeaponHeld)) {
        m_state.blurWord = msg.colour;
        return weapon->HandleMsg(msg);
    }
    // With no weapon in hand the blur belongs to the spawned creature, which needs a valid bone to
    // lie on.
    Creature* blur = m_state.spawnedCreature.Get();
    if (!blur || msg.boneIndex < 0)
        return false;
    Creature* player = Player();
    vyk::AnimationInst* parent = player ? player->GetAnimationInst() : nullptr;
    vyk::AnimationInst* own = blur->GetAnimationInst();
    if (msg.enable && parent && own) {
        // The next bone's pivot lies along the bone, in the bone's own frame.
        vyk::Vec3 along;
        parent->GetBonePivot(parent->FindBone(msg.boneIndex + 1), &along);
        const vyk::Vec3 turn = AnglesAlong(along);
        own->Link(parent, msg.boneIndex, 0, nullptr, &turn);
    }
    // The message goes on even when the link was skipped, so a request to disable still arrives.
    return blur->HandleMsg(msg);
}

} // namespace malrek
