#pragma once

#include "vykSys/math/Vec3.h"

#include <cmath>
#include <cstdint>

// The arithmetic of the player's motion operations, apart from the creature they move: the contact and
// slide corrections, the stick and in-place turns, and the step toward a pose.
namespace malrek {

// Animation states of the in-place turns: small and large, each way, and the state that ends a turn.
constexpr int32_t kTurnSmallPositive = 36;
constexpr int32_t kTurnSmallNegative = 37;
constexpr int32_t kTurnLargePositive = 38;
constexpr int32_t kTurnLargeNegative = 39;
constexpr int32_t kTurnEnd = 13;
// 112 degrees: from here on a turn is a large one.
constexpr float kLargeTurnAngle = 1.9547688f;
// The stick's turn speeds up with its deflection past the dead zone, up to this many times the rate.
constexpr float kMaxStickGain = 4.0f;

// The unit vector the heading faces, in the ground plane.
inline vyk::Vec3 HeadingForward(float heading) { return {std::cos(heading), std::sin(heading), 0.0f}; }

inline bool IsTurnState(int32_t state) { return state >= kTurnSmallPositive && state <= kTurnLargeNegative; }

// A touching creature's velocity over the time consumed; zero when no time was consumed.
vyk::Vec3 ContactVelocity(const vyk::Vec3& now, const vyk::Vec3& last, float consumed);
// The player's new position against a touching creature: no move when the requested move opposes the
// creature's velocity (both non-zero); pushed out to minDistance - 5 from it when the move closes in
// below minDistance; otherwise as requested.
vyk::Vec3 ContactAdjust(const vyk::Vec3& position, const vyk::Vec3& requested, const vyk::Vec3& contact,
                        const vyk::Vec3& contactVelocity, float minDistance);
// While sliding, the part of a translation that goes into the slope's horizontal normal is removed.
vyk::Vec3 ApplySlideRule(const vyk::Vec3& translation, const vyk::Vec3& slideNormal);
// Removes the part of the motion that goes into a surface with the horizontal normal (x, y).
vyk::Vec3 ProjectOffWall(const vyk::Vec3& motion, float normalX, float normalY);

// The heading change the stick's horizontal axis x asks for over dt: none inside the dead zone, else
// |x| / (1 - deadZone) (at most kMaxStickGain, 1 when digital) times rate times dt, negative for x > 0.
float StickTurnDelta(float x, float deadZone, float rate, float dt, bool digital);
// The turn state an in-place turn by the angle requests while the running state runs: kTurnEnd to end a
// running turn the other way, 0 to let a running turn the same way continue, else the new turn's state.
int32_t TurnInPlaceState(float angle, int32_t running);

// Moves position and angles toward the pose by one step (100 x step units, step radians per angle);
// true when all of them arrived in this call.
bool StepTowardPose(vyk::Vec3* position, vyk::Vec3* rotation, const vyk::Vec3& targetPosition,
                    const vyk::Vec3& targetRotation, float step);

// What FindLedge found: the forward probe's hit on the wall, the wall's normal and its dot product with
// forward, the point on the ledge's top and the top's normal.
struct MalrekLedge {
    vyk::Vec3 wallPoint;
    vyk::Vec3 wallNormal;
    float wallDot = 0.0f;
    vyk::Vec3 top;
    vyk::Vec3 topNormal;
};

// The music register an attack of the hit level raises: levels 1 to 4 give 21, 22, 24 and 26; -1 for others.
int32_t AttackMusicRegister(int32_t level);
// Sets the attack level's music register to 1; nothing for other levels or without a sound manager.
void SetAttackMusicCue(int32_t level);

// A weapon's row of the class data's damage table, with its attacks' damages.
struct MalrekAttackDamage {
    const char* attack;
    float damage;
};
struct MalrekWeaponDamage {
    const char* weapon;
    const MalrekAttackDamage* attacks;
    int32_t attackCount;
};
// The weapon's attack in the table, names compared without regard to case; null when either is missing.
const MalrekAttackDamage* FindAttackDamage(const MalrekWeaponDamage* weapons, int32_t weaponCount,
                                           const char* weapon, const char* attack);

} // namespace malrek
