/*
 * Turns a weapon description into weapon creatures and carries them through drawing, sheathing,
 * dropping and removal. The description is read once into a list of weak entries; later calls walk
 * that list, tell the weapons their state by message and hang their animations at bones of the
 * owner. A single number records the drawn kind, and the made and released flags decide which
 * calls still act. Release at death closes the set for good, while plain removal clears the made
 * flag, so that a later draw can spawn the weapons again.
 */
#include "game/ai/weapons/CreatureWeaponSet.h"

#include "game/messages/ZR2Msg.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"

namespace {

// How a weapon's animation hangs at its owner's bone: when spawned, and when drawn or sheathed.
constexpr int32_t kSpawnAttachment = 1;
constexpr int32_t kChangeAttachment = 0;

// Laying a dropped weapon down: the probe around it, the slope it may lie on, the sweep that must reach it
// from the owner, and the fall-back probe below the owner's middle (between bones 11 and 7).
constexpr float kProbeAbove = 30.0f;
// With the 30 above, the line spans 110 units of height, so ground up to 80 below the weapon is
// still found.
constexpr float kProbeBelow = 80.0f;
constexpr uint32_t kGroundMask = 0x200000;
// The cosine of 30 degrees: ground that leans further than that from level does not take the
// weapon.
constexpr float kFlatNormalZ = 0.866f;
constexpr float kSweepRaise = 40.0f;
constexpr float kSweepRadius = 10.0f;
// One more than the sweep's radius, so the sphere ends 1 unit clear of flat ground and the ground
// itself does not stop it.
constexpr float kSweepClearance = 11.0f;
constexpr uint32_t kSweepMask = 0x20;
constexpr float kRestAbove = 1.0f;
constexpr int16_t kMiddleBones[2] = {11, 7};
// Counted from the raised start, so the line runs from 30 above the middle to 30 below it.
constexpr float kMiddleProbeDepth = 60.0f;
constexpr float kQuarterTurn = 1.5707964f;

// Two links are made: the message tells the weapon who holds it, the animation link ties it to the
// bone. When either side has no animation only the message is sent.
void Link(Creature& weapon, Creature& owner, int32_t bone, int32_t attachment)
{
    LinkMsg link;
    link.link = 1;
    link.holder = &owner;
    weapon.HandleMsg(link);
    vyk::AnimationInst* own = weapon.GetAnimationInst();
    vyk::AnimationInst* parent = owner.GetAnimationInst();
    if (own && parent)
        own->Link(parent, bone, attachment, nullptr, nullptr);
}

void SendState(Creature& weapon, int32_t state)
{
    WeaponStateMsg msg;
    msg.state = state;
    msg.flag = false;
    weapon.HandleMsg(msg);
}

void Unlink(Creature& weapon)
{
    if (vyk::AnimationInst* own = weapon.GetAnimationInst())
        own->Unlink();
}

} // namespace

CreatureWeaponSet::CreatureWeaponSet(Creature* owner, const WeaponDescription& description)
    : m_owner(owner), m_description(description)
{
}

CreatureWeaponSet::~CreatureWeaponSet()
{
    if (Usable())
        DeleteWeapons();
}

void CreatureWeaponSet::MakeWeapons()
{
    // A second pass would spawn duplicates, and a released set must not arm its owner again.
    if (m_made || m_released)
        return;
    if (const char* primary = m_description.PrimaryClass(); primary && m_description.PrimaryAttach() >= 0)
        Spawn(primary, m_description.PrimaryAttach(), m_description.PrimaryDroppable());
    if (const char* secondary = m_description.SecondaryClass())
        Spawn(secondary, m_description.SecondaryAttach(), false);
    for (int32_t i = 0; i < m_description.ExtraCount(); ++i)
        if (const char* extra = m_description.ExtraClass(i))
            Spawn(extra, m_description.ExtraAttach(i), false);
    // Set even when nothing was spawned, so an empty description is not gone through again at the
    // next draw.
    m_made = true;
}

void CreatureWeaponSet::Spawn(const char* className, int32_t bone, bool droppable)
{
    Creature* owner = m_owner.Get();
    if (!owner)
        return;
    // The name joins class and owner: class "axe" on an owner named "guard" gives "axe from
    // guard".
    vyk::String name = vyk::String::FromText(className);
    name.AppendCText(" from ");
    name += owner->Name();
    Creature* weapon = SpawnCreatureScaled(vyk::String::FromText(className), owner->Position(), vyk::Vec3(),
                                           vyk::Vec3{1.0f, 1.0f, 1.0f}, nullptr, name);
    if (!weapon)
        return;
    Link(*weapon, *owner, bone, kSpawnAttachment);
    SendState(*weapon, kSheathed);
    Entry entry;
    entry.weapon.Set(weapon);
    entry.droppable = droppable;
    entry.attach = bone;
    m_entries.Add(entry);
}

// The kind is not kept in the entries: the living weapons are asked by message in spawn order, so
// a primary is found before an extra of the same kind.
Creature* CreatureWeaponSet::FindWeaponOfKind(int32_t kind) const
{
    for (const Entry& entry : m_entries) {
        Creature* weapon = entry.weapon.Get();
        if (!weapon)
            continue;
        GetWeaponTypeMsg asked;
        weapon->HandleMsg(asked);
        if (asked.weaponType == kind)
            return weapon;
    }
    return nullptr;
}

int32_t CreatureWeaponSet::SheathBoneOf(int32_t kind) const
{
    const Creature* found = FindWeaponOfKind(kind);
    // An entry whose weapon was deleted also yields null; without the test of found it would match
    // a kind that was not found and return its bone.
    for (const Entry& entry : m_entries)
        if (found && entry.weapon.Get() == found)
            return entry.attach;
    return -1;
}

bool CreatureWeaponSet::ChangeWeapon(int32_t kind, int32_t bone, bool draw)
{
    if (m_released)
        return false;
    if (!m_made) {
        if (!draw)
            return true;
        MakeWeapons();
    }
    // Kind 0 stands for nothing drawn, so it is not looked up.
    Creature* weapon = kind > 0 ? FindWeaponOfKind(kind) : nullptr;
    Creature* owner = m_owner.Get();
    if (!weapon || !owner)
        return false;
    if (draw) {
        // Drawing the kind already in hand sends no state and just links it again. Drawing kind 2
        // while 1 is drawn logs the clash and records 2; weapon 1 gets no message and stays linked
        // where it was.
        if (m_drawnKind != kind) {
            if (m_drawnKind != 0)
                DebugPrint("%s : Trying to draw weapon[%d] without sheathing weapon[%d] first.\n",
                           owner->Name().CText(), kind, m_drawnKind);
            m_drawnKind = kind;
            SendState(*weapon, kDrawn);
        }
    } else if (m_drawnKind != 0) {
        // A kind other than the drawn one is put away on its own; the drawn weapon stays in hand and drawn.
        if (m_drawnKind != kind)
            DebugPrint("%s : Trying to sheath weapon[%d] that is not drawn\n", owner->Name().CText(), kind);
        else
            m_drawnKind = 0;
        SendState(*weapon, kSheathed);
    }
    // Reached also by a repeated draw and by sheathing with nothing drawn, so the weapon moves to
    // the given bone even when its state did not change.
    Link(*weapon, *owner, bone, kChangeAttachment);
    return true;
}

void CreatureWeaponSet::SendHide(bool hide)
{
    for (const Entry& entry : m_entries)
        if (Creature* weapon = entry.weapon.Get()) {
            vyk::HideMsg msg(hide);
            weapon->HandleMsg(msg);
        }
}

void CreatureWeaponSet::SyncWeapons()
{
    constexpr float kSyncStep = 0.001f;
    for (const Entry& entry : m_entries) {
        Creature* weapon = entry.weapon.Get();
        if (!weapon)
            continue;
        float step = kSyncStep;
        vyk::AnimMotion motion;
        // The step is tiny so that the animation barely advances; what is wanted is the motion it
        // yields, which is applied to the weapon's own place below.
        weapon->AdvanceAnimation(step, &motion);
        vyk::Vec3 rotation = weapon->Rotation();
        vyk::Vec3 position = weapon->Position();
        motion.Apply(&rotation, &position, nullptr);
        weapon->SetPosition(position);
        weapon->SetRotation(rotation);
        weapon->RebuildTransform();
        weapon->RefreshPlacement();
    }
}

void CreatureWeaponSet::ReleaseWeapons()
{
    if (m_released)
        return;
    // An owner that dies before its first draw has no weapons yet; they are made here so that its
    // droppable one can still fall.
    MakeWeapons();
    Creature* owner = m_owner.Get();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    for (const Entry& entry : m_entries) {
        Creature* weapon = entry.weapon.Get();
        if (!weapon)
            continue;
        // Laying a weapon down needs the owner's place, so without an owner even a droppable
        // weapon is deleted.
        if (!entry.droppable || !owner) {
            Unlink(*weapon);
            if (tick)
                tick->ScheduleCreatureForDeletion(weapon);
            continue;
        }
        // Undoes both halves of Link, the holder by message and then the bone, before the weapon
        // is placed on its own.
        LinkMsg unlink;
        unlink.link = 0;
        unlink.holder = owner;
        weapon->HandleMsg(unlink);
        Unlink(*weapon);
        SendState(*weapon, kDropped);
        LayOnGround(*weapon, *owner);
        if (!weapon->CurrentRegion()) {
            RegionDBase* region = owner->CurrentRegion() ? owner->CurrentRegion() : owner->HomeRegion();
            if (region)
                weapon->SetCurrentRegion(region);
            else
                DebugPrint("Weapon %s's owner %s not in a region\n", weapon->Name().CText(), owner->Name().CText());
        }
    }
    // With the entries gone, the destructor and later removals no longer reach the dropped
    // weapons. The released flag comes last because MakeWeapons above would do nothing if it were
    // already set.
    m_entries.Clear();
    m_drawnKind = 0;
    m_released = true;
}

void CreatureWeaponSet::LayOnGround(Creature& weapon, Creature& owner)
{
    const vyk::Vec3 at = weapon.Position();
    vyk::Vec3 hitPoint{at.x, at.y, at.z - kProbeBelow};
    vyk::ProbeResult hit;
    // The probe leaves the point it struck in hitPoint, which the steps below build on. With no
    // ground in reach the weapon stays where it hung.
    if (!vyk::ProbeLine({at.x, at.y, at.z + kProbeAbove}, &hitPoint, &weapon, &hit, kGroundMask, vyk::kProbeSolid))
        return;
    if (hit.normal.z > kFlatNormalZ) {
        const vyk::Vec3 from = owner.Position() + vyk::Vec3{0.0f, 0.0f, kSweepRaise};
        vyk::Vec3 to = hitPoint + hit.normal * kSweepClearance;
        // Something solid between owner and weapon, such as a wall the hand reached through,
        // rejects this spot and leads to the fall-back below.
        if (!vyk::ProbeSweptSphere(from, &to, kSweepRadius, &weapon, nullptr, kSweepMask, vyk::kProbeSolid)) {
            weapon.SetPosRot(hitPoint + vyk::Vec3{0.0f, 0.0f, kRestAbove}, weapon.Rotation());
            return;
        }
    }
    const vyk::Vec3 middle =
        (owner.GetBonePosition(kMiddleBones[0], false) + owner.GetBonePosition(kMiddleBones[1], false)) * 0.5f;
    const vyk::Vec3 start = middle + vyk::Vec3{0.0f, 0.0f, kProbeAbove};
    vyk::Vec3 below{start.x, start.y, start.z - kMiddleProbeDepth};
    if (vyk::ProbeLine(start, &below, &weapon, nullptr, kGroundMask, vyk::kProbeSolid)) {
        vyk::Vec3 rotation = weapon.Rotation();
        rotation.z += kQuarterTurn;
        weapon.SetPosRot(below + vyk::Vec3{0.0f, 0.0f, kRestAbove}, rotation);
    } else {
        // Last resort, when there is no ground near the owner's middle either: the weapon goes to
        // the owner's own position.
        weapon.SetPosRot(owner.Position(), weapon.Rotation());
    }
}

void CreatureWeaponSet::RemoveWeapons(bool demolish)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    for (const Entry& entry : m_entries) {
        Creature* weapon = entry.weapon.Get();
        if (!weapon || !tick)
            continue;
        if (demolish)
            tick->ScheduleCreatureForDemolition(weapon);
        else
            tick->ScheduleCreatureForDeletion(weapon);
    }
    m_entries.Clear();
    m_drawnKind = 0;
    // The next draw may spawn a fresh set. The released flag is left as it is, so a set closed at
    // death stays closed.
    m_made = false;
}
