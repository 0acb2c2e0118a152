/*
 * Works out where the player may move, how far to turn, and which attack music and damage apply,
 * as free functions that store nothing between calls. The contact, slide and turn functions return
 * a corrected value for the caller to use, while StepTowardPose writes through its pointers and
 * SetAttackMusicCue acts on the sound manager. A velocity from ContactVelocity has the form
 * ContactAdjust needs to judge whether a move runs against the creature.
 */
#include "game/player/motion/PlayerMotion.h"

#include "vykSound/core/SoundManager.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/String.h"

#include <cmath>

namespace malrek {

// The negated test sends NaN, as well as zero and negative times, to the early return.
vyk::Vec3 ContactVelocity(const vyk::Vec3& now, const vyk::Vec3& last, float consumed)
{
    // A step that consumed no time gives no velocity to divide by.
    if (!(consumed > 0.0f))
        return {};
    return (now - last) * (1.0f / consumed);
}

vyk::Vec3 ContactAdjust(const vyk::Vec3& position, const vyk::Vec3& requested, const vyk::Vec3& contact,
                        const vyk::Vec3& contactVelocity, float minDistance)
{
    const vyk::Vec3 move = requested - position;
    const bool moving = move.LengthSquared() > 0.0f;
    // A dot product of exactly zero counts as opposing, so a sidestep at right angles to the
    // creature's motion is held back too.
    if (moving && contactVelocity.LengthSquared() > 0.0f && move.Dot(contactVelocity) <= 0.0f)
        return position;
    const vyk::Vec3 away = requested - contact;
    const float distance = away.Length();
    // Measured against the old position, so a player already inside minDistance can still walk
    // away freely.
    const bool closer = distance < (position - contact).Length();
    if (!moving || !closer || distance >= minDistance || distance <= 0.0f)
        return requested;
    // With minDistance 100, a request 80 from the contact is scaled by 95 / 80 and lands at 95 in
    // the same direction. The distance was tested above zero, so the division holds.
    return contact + away * ((minDistance - 5.0f) / distance);
}

vyk::Vec3 ApplySlideRule(const vyk::Vec3& translation, const vyk::Vec3& slideNormal)
{
    vyk::Vec3 n{slideNormal.x, slideNormal.y, 0.0f};
    const float length = n.Length();
    // A normal pointing straight up has no horizontal direction to slide along.
    if (length <= 0.0f)
        return translation;
    n *= 1.0f / length;
    const float into = translation.Dot(n);
    // With n = (0, 1, 0), a translation of (3, -4, 1) gives into = -4 and becomes (3, 0, 1);
    // height is untouched because n.z is zero.
    return into < 0.0f ? translation - n * into : translation;
}

vyk::Vec3 ProjectOffWall(const vyk::Vec3& motion, float normalX, float normalY)
{
    // The normal is scaled to unit length there, so the caller may pass one of any length.
    return ApplySlideRule(motion, vyk::Vec3{normalX, normalY, 0.0f});
}

float StickTurnDelta(float x, float deadZone, float rate, float dt, bool digital)
{
    if (x > -deadZone && x < deadZone)
        return 0.0f;
    float gain = 1.0f;
    if (!digital) {
        // With a dead zone of 0.2, x = 0.5 gives 0.5 / 0.8 = 0.625. A dead zone of 1 or more would
        // make the divisor zero or negative, so it takes the cap directly.
        gain = deadZone < 1.0f ? std::fabs(x) / (1.0f - deadZone) : kMaxStickGain;
        if (gain > kMaxStickGain)
            gain = kMaxStickGain;
    }
    const float turn = gain * rate * dt;
    return x > 0.0f ? -turn : turn;
}

int32_t TurnInPlaceState(float angle, int32_t running)
{
    if (IsTurnState(running)) {
        const bool positive = running == kTurnSmallPositive || running == kTurnLargePositive;
        // A zero angle matches neither test, so it lets the running turn continue.
        if ((angle > 0.0f && !positive) || (angle < 0.0f && positive))
            return kTurnEnd;
        return 0;
    }
    if (angle < -kLargeTurnAngle)
        return kTurnLargeNegative;
    // With no turn running, a zero angle starts a small positive turn.
    if (angle >= 0.0f)
        return angle < kLargeTurnAngle ? kTurnSmallPositive : kTurnLargePositive;
    return kTurnSmallNegative;
}

bool StepTowardPose(vyk::Vec3* position, vyk::Vec3* rotation, const vyk::Vec3& targetPosition,
                    const vyk::Vec3& targetRotation, float step)
{
    const vyk::Vec3 toTarget = targetPosition - *position;
    const float distance = toTarget.Length();
    const float reach = 100.0f * step;
    // Also true when the distance is zero, which keeps the division below away from it.
    bool reached = reach >= distance;
    if (reached)
        *position = targetPosition;
    else
        *position += toTarget * (reach / distance);
    float* angles[3] = {&rotation->x, &rotation->y, &rotation->z};
    const float targets[3] = {targetRotation.x, targetRotation.y, targetRotation.z};
    for (int32_t i = 0; i < 3; ++i) {
        float difference = targets[i] - *angles[i];
        // Wrapping makes the angle turn the short way round: from 3.0 to -3.0 the difference of
        // -6.0 becomes about 0.28.
        vyk::WrapAnglePi(&difference);
        if (std::fabs(difference) <= step) {
            *angles[i] += difference;
        } else {
            *angles[i] += difference > 0.0f ? step : -step;
            reached = false;
        }
    }
    return reached;
}

int32_t AttackMusicRegister(int32_t level)
{
    constexpr int32_t kRegisters[4] = {21, 22, 24, 26};
    return level >= 1 && level <= 4 ? kRegisters[level - 1] : -1;
}

void SetAttackMusicCue(int32_t level)
{
    // A level without a register yields -1, which the test below filters out.
    const int32_t index = AttackMusicRegister(level);
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (index >= 0 && sounds)
        sounds->SetMusicRegister(index, 1);
}

const MalrekAttackDamage* FindAttackDamage(const MalrekWeaponDamage* weapons, int32_t weaponCount,
                                           const char* weapon, const char* attack)
{
    if (!weapons || !weapon || !attack)
        return nullptr;
    const vyk::String weaponName = vyk::String::FromText(weapon);
    const vyk::String attackName = vyk::String::FromText(attack);
    for (int32_t i = 0; i < weaponCount; ++i) {
        const MalrekWeaponDamage& row = weapons[i];
        if (!row.weapon || weaponName.CompareNoCase(vyk::String::FromText(row.weapon)) != 0)
            continue;
        // A matching weapon without the attack doesn't end the search, so later rows of the same
        // weapon are still tried. The result points into the caller's table and lives as long as
        // it does.
        for (int32_t j = 0; j < row.attackCount; ++j)
            if (row.attacks[j].attack && attackName.CompareNoCase(vyk::String::FromText(row.attacks[j].attack)) == 0)
                return &row.attacks[j];
    }
    return nullptr;
}

} // namespace malrek
