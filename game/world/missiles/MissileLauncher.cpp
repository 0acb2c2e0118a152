/*
 * Aims and spawns missile creatures. Init stores who fires at whom and settles the spawn bone;
 * Launch turns that into a spawn point, a direction and a spawn record, and Redirect bends the
 * direction towards a hit or a deliberate miss. Init has to come first, since Launch spawns
 * nothing without an owner or a launcher. The creatures are fetched from their weak references
 * again at each shot, so Launch checks them for null each time.
 */
#include "game/world/missiles/MissileLauncher.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Random.h"

#include <cmath>

namespace {

// A draw of the engine's generator as a fraction of its whole range, in [0, 1).
float UnitRandom()
{
    return float(double(vyk::GlobalRandom.Next()) / 4294967296.0);
}

const char* NameOf(const Creature* creature)
{
    return creature ? creature->Name().CText() : "";
}

bool CombatMessagesOn()
{
    return DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatMessages);
}

// The x axis of the bone's world orientation.
vyk::Vec3 BoneXAxis(Creature* creature, int32_t bone)
{
    vyk::Matrix matrix;
    creature->GetTransform(&matrix, int16_t(bone));
    const vyk::Matrix full = matrix.Expanded();
    const vyk::Vec3 axis{full.m[0][0], full.m[0][1], full.m[0][2]};
    // The first row is the x axis, and normalizing it takes out any scale. A row near zero gives
    // the world x axis, so callers get a unit vector either way.
    return axis.IsNearZero() ? vyk::Vec3{1.0f, 0.0f, 0.0f} : axis.Normalized();
}

} // namespace

vyk::Vec3 RotationAlong(const vyk::Vec3& direction)
{
    // Only the ratios count, so the direction need not be a unit vector: (0, 1, 0) gives a heading
    // of 90 degrees and no pitch, (0, 0, 1) a pitch of -90 degrees.
    return {0.0f, -std::atan2(direction.z, direction.LengthXY()), std::atan2(direction.y, direction.x)};
}

MissileLauncher::~MissileLauncher()
{
    if (Creature* target = m_target.Get()) {
        AttackStoppingMsg stopping;
        target->HandleMsg(stopping);
    }
}

void MissileLauncher::Init(Creature* owner, Creature* target, Creature* launcher, const LaunchDescription& launch)
{
    m_owner.Set(owner);
    m_target.Set(target);
    m_launch = launch;
    m_launcher.Set(launcher);
    m_spawnBone = launch.SpawnBone();
    if (launcher) {
        GetMissileSpawnBoneIDMsg bone;
        launcher->HandleMsg(bone);
        // The answer comes back in the message and the result of HandleMsg is ignored, so a
        // launcher that does not answer leaves the message's initial bone in use.
        m_spawnBone = bone.boneId;
    }
}

bool MissileLauncher::Launch()
{
    Creature* owner = m_owner.Get();
    Creature* target = m_target.Get();
    Creature* launcher = m_launcher.Get();
    Creature* source = launcher ? launcher : owner;
    if (!source)
        return true;
    const vyk::Vec3 spawn = source->GetBonePosition(int16_t(m_spawnBone), false);
    // Without a target the aim is the spawn point itself, which makes toTarget zero and sends the
    // direction below to a bone's axis.
    const vyk::Vec3 aim = target ? target->GetBonePosition(kAimBone, false) : spawn;
    const vyk::Vec3 toTarget = aim - spawn;
    vyk::Vec3 direction;
    // A launcher shoots the way its bone points, so even a hit must lie within the redirect limit.
    // Without one the shot already starts out straight at the target.
    if (launcher)
        direction = BoneXAxis(launcher, m_spawnBone);
    else if (!toTarget.IsNearZero())
        direction = toTarget.Normalized();
    else
        direction = BoneXAxis(source, -1);
    Redirect(&direction, toTarget);

    const vyk::Vec3 rotation = m_launch.AlignMode() == LaunchDescription::kAlignAlongFlight ? RotationAlong(direction)
                                                                                           : vyk::Vec3();
    auto* record = static_cast<MissileSpawnRecord*>(operator new(sizeof(MissileSpawnRecord)));
    *record = {owner, launcher, {m_launch.PassWord(0), m_launch.PassWord(1)}, target, direction * m_launch.Speed()};
    const char* missileClass = m_launch.MissileClass();
    Creature* missile = missileClass ? SpawnCreatureScaled(vyk::String::FromText(missileClass), spawn, rotation,
                                                           vyk::Vec3{1.0f, 1.0f, 1.0f}, record, vyk::String())
                                     : nullptr;
    // A spawned missile owns the record, so it is freed here only when no creature took it over.
    if (!missile) {
        operator delete(record);
        DebugPrint("%s: failed to spawn missile of etype '%s'\n", NameOf(owner), missileClass ? missileClass : "");
    }
    return true;
}

void MissileLauncher::Redirect(vyk::Vec3* direction, const vyk::Vec3& toTarget) const
{
    const char* owner = NameOf(m_owner.Get());
    vyk::Vec3 aim = toTarget;
    // With a hit chance of 75, a draw of 0.5 gives 50 and aims at the target; a chance of 0 always
    // misses.
    if (UnitRandom() * 100.0f < m_launch.HitChance()) {
        if (CombatMessagesOn())
            DebugPrint("%s : missile directed to hit\n", owner);
    } else {
        const float distance = toTarget.Length();
        const float a0 = std::atan2(m_launch.MissRadiusMin(), distance);
        const float a1 = std::atan2(m_launch.MissRadiusMax(), distance);
        // The draw is even in angle, not in radius. At distance 100 with radii 50 and 100 the
        // angles are about 26.6 and 45 degrees; a draw of 0.5 gives 35.8 degrees, an offset of
        // about 72 rather than 75.
        const float angle = a0 + UnitRandom() * (a1 - a0);
        // At right angles to the line, horizontal where it can be: a vertical line has no horizontal
        // normal from the up axis, so it takes one from the x axis.
        vyk::Vec3 side = toTarget.Cross({0.0f, 0.0f, 1.0f});
        if (side.IsNearZero())
            side = toTarget.Cross({1.0f, 0.0f, 0.0f});
        side.Normalize();
        vyk::Matrix turn;
        // Turning the side vector about the line of fire picks where around the target the miss
        // goes, and keeps its distance from the line.
        turn.SetAxisAngle(toTarget.Normalized(), UnitRandom() * 2.0f * vyk::kPi);
        vyk::Vec3 offset;
        turn.Transform(&offset, side * (std::tan(angle) * distance));
        aim = toTarget + offset;
        if (CombatMessagesOn())
            DebugPrint("%s : missile directed to miss\n", owner);
    }
    // An aim at the spawn point itself has no direction to take.
    if (aim.IsNearZero())
        return;
    const vyk::Vec3 wanted = aim.Normalized();
    // Both vectors are units, so the dot product is the cosine of the angle between them, which
    // falls as the angle grows. With a limit of 60 degrees the bound is 0.5: 0.7 is taken, 0.3 is
    // not. Beyond the limit the direction stays as it was, not bent part of the way.
    if (wanted.Dot(*direction) >= std::cos(m_launch.MaxRedirect() * vyk::kPi / 180.0f))
        *direction = wanted;
    else if (CombatMessagesOn())
        DebugPrint("%s : missile too divergent to redirect\n", owner);
}

void MissileLauncher::DrawDebug()
{
    Creature* target = m_target.Get();
    Creature* source = m_launcher.Get() ? m_launcher.Get() : m_owner.Get();
    if (!target || !source || !DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::RangeCombatStuff))
        return;
    const vyk::Vec3 centre = target->GetBonePosition(kAimBone, false);
    const vyk::Vec3 facing = RotationAlong(source->GetBonePosition(int16_t(m_spawnBone), false) - centre);
    // Yellow is the inner edge of the miss band and green the outer.
    vyk::DebugDraw::Circle(centre, m_launch.MissRadiusMin(), vyk::Vec4{1.0f, 1.0f, 0.0f, 1.0f}, &facing);
    vyk::DebugDraw::Circle(centre, m_launch.MissRadiusMax(), vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f}, &facing);
}
