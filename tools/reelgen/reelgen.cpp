// Writes the reels that the game makes rather than exports: the box creature's walk, a loop of one
// second (31 frames, the last equal to the first); the figures' reels, poses of the jointed figures'
// skeleton (tools/make_figures.py) whose root channel carries the player's ground motion in game units,
// the player's carrying its bone cameras too; and the HUD bars' fill. Rotations are authored in degrees, as
// exporters write them; the reel is compressed as the game compresses reels at load and written in the
// packed form, so that the game loads it as it is.
//
//   reelgen <repository folder>           writes <folder>/data/resources/animations/<name>/<name>.anc,
//                                         where the game looks for the reel <name>: box_walk, the
//                                         player's malrek_ reels, the figure_ reels of every figure,
//                                         weapon_still, hud_bar_fill and the front end's scene's
//                                         frontend_fire_flicker, frontend_sky_drift and
//                                         frontend_water_shimmer
//   reelgen --check <repository folder>   fails when a committed reel differs from what it writes

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 31;
constexpr float kFrameRate = 30.0f;
constexpr float kTurn = 6.2831853f;

enum Field : uint8_t { kRotation = 0, kTranslation = 1, kScale = 2 };

struct Track {
    uint16_t bone;
    uint8_t field;
    uint8_t type;
    // Value at a phase of the reel in [0, 1].
    std::function<float(float)> value;
};

float Swing(float phase, float degrees, float offset = 0.0f)
{
    return degrees * std::sin(kTurn * (phase + offset));
}

// A smooth step from 0 to 1 over [from, to] of the phase.
float Ease(float phase, float from, float to)
{
    const float t = std::clamp((phase - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// 0 at from, 1 halfway, 0 again at to: a bump over [from, to] of the phase.
float Bump(float phase, float from, float to)
{
    const float t = std::clamp((phase - from) / (to - from), 0.0f, 1.0f);
    return std::sin(0.5f * kTurn * t);
}

// Seconds a reel of this many frames lasts.
constexpr float Seconds(int frames)
{
    return float(frames - 1) / kFrameRate;
}

// ---------------------------------------------------------------------------------------------------------
// The box creature's walk.

// The box creature's skeleton: a root, a body box, a head box, two leg boxes and two arm boxes.
enum BoxBone : uint16_t { kBoxRoot, kBoxBody, kBoxHead, kBoxLeftLeg, kBoxRightLeg, kBoxLeftArm, kBoxRightArm };

// The walk is laid out for a creature two and a bit design units tall; the box creature's model is this
// many times larger, at the size of the game's units (about an inch), and so are the walk's translations.
constexpr float kBoxSize = 32.0f;

// The walk, with z up and the creature facing +x: legs swing 30 degrees about y in opposite phase, arms
// against their legs, the body bobs along z twice per cycle and sways, the head counters the sway.
// Translations are laid out in design units and written kBoxSize times larger; like the model's joint
// pivots, they are points of the model's own space: a joint whose translation equals its pivot stays where
// the model puts it, so the body's and the head's translations are their pivots (body (0, 0, 1), head
// (0, 0, 1.6), before scaling) and the root stays at the origin.
std::vector<Track> BoxWalk()
{
    std::vector<Track> tracks = {
        {kBoxRoot, kTranslation, 0, [](float) { return 0.0f; }},
        {kBoxRoot, kTranslation, 1, [](float) { return 0.0f; }},
        {kBoxRoot, kTranslation, 2, [](float) { return 0.0f; }},
        {kBoxBody, kRotation, 0, [](float p) { return Swing(p, 3.0f, 0.25f); }},
        {kBoxBody, kRotation, 2, [](float p) { return Swing(p, 6.0f); }},
        {kBoxBody, kTranslation, 2, [](float p) { return 1.0f + 0.03f * std::cos(2.0f * kTurn * p); }},
        {kBoxHead, kRotation, 2, [](float p) { return Swing(p, -4.0f); }},
        {kBoxHead, kTranslation, 2, [](float) { return 1.6f; }},
        {kBoxLeftLeg, kRotation, 1, [](float p) { return Swing(p, 30.0f); }},
        {kBoxLeftLeg, kTranslation, 1, [](float) { return 0.15f; }},
        {kBoxLeftLeg, kTranslation, 2, [](float) { return 0.4f; }},
        {kBoxRightLeg, kRotation, 1, [](float p) { return Swing(p, 30.0f, 0.5f); }},
        {kBoxRightLeg, kTranslation, 1, [](float) { return -0.15f; }},
        {kBoxRightLeg, kTranslation, 2, [](float) { return 0.4f; }},
        {kBoxLeftArm, kRotation, 1, [](float p) { return Swing(p, 25.0f, 0.5f); }},
        {kBoxLeftArm, kRotation, 0, [](float) { return 8.0f; }},
        {kBoxLeftArm, kTranslation, 1, [](float) { return 0.55f; }},
        {kBoxLeftArm, kTranslation, 2, [](float) { return 1.5f; }},
        {kBoxRightArm, kRotation, 1, [](float p) { return Swing(p, 25.0f); }},
        {kBoxRightArm, kRotation, 0, [](float) { return -8.0f; }},
        {kBoxRightArm, kTranslation, 1, [](float) { return -0.55f; }},
        {kBoxRightArm, kTranslation, 2, [](float) { return 1.5f; }},
    };
    for (Track& track : tracks) {
        if (track.field == kTranslation)
            track.value = [design = std::move(track.value)](float p) { return kBoxSize * design(p); };
    }
    for (uint16_t bone = kBoxRoot; bone <= kBoxRightArm; ++bone) {
        for (uint8_t type = 0; type < 3; ++type)
            tracks.push_back({bone, kScale, type, [](float) { return 1.0f; }});
    }
    return tracks;
}

// ---------------------------------------------------------------------------------------------------------
// The figures.

// The figures' joints by their ids (tools/make_figures.py gives the skeleton).
enum FigureJoint : uint16_t {
    kRoot = 0,
    kBase = 1,
    kPelvis = 2,
    kBack = 4,
    kLeftThigh = 5,
    kLeftFoot = 6,
    kLeftShin = 7,
    kRightThigh = 8,
    kRightShin = 9,
    kRightFoot = 10,
    kNeck = 15,
    kHead = 16,
    kWaist = 23,
    kChest = 24,
    kLeftUpperArm = 30,
    kLeftForearm = 31,
    kLeftHand = 32,
    kRightUpperArm = 43,
    kRightForearm = 44,
    kRightHand = 45,
};

// The legs' lengths of a figure of the player's build, hip to knee and knee to ankle: a crouch lowers
// the body by what bent legs lose of their height, and so keeps the feet on the floor (builds whose legs
// are a little longer or shorter sink or lift them by a unit or two).
constexpr float kThigh = 16.0f;
constexpr float kShin = 16.0f;
// How far a body lying on its front or back is raised so that its chest rests on the floor.
constexpr float kLyingRaise = 5.0f;

// A joint's turn in degrees: roll about x, pitch about y (positive tips what stands on the joint forward
// and swings what hangs from it back), yaw about z (positive turns to the left).
struct Turn {
    float roll = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
};

// A leg or an arm by what it does, in degrees: raised forward at the hip or the shoulder (negative: back),
// out to its side, twisted about its length (positive turns its front outward), the knee bent (the foot
// back) or the elbow bent (the hand forward and up), and the toes pointed down or the hand bent forward
// and up at the wrist.
struct Limb {
    float forward = 0.0f;
    float out = 0.0f;
    float twist = 0.0f;
    float bend = 0.0f;
    float tip = 0.0f;
};

enum Side { kLeft, kRight };

// A figure's pose at one moment.
struct Pose {
    // The root's travel in units, forward (+x), to the left (+y) and up: the reel's ground motion.
    float travel = 0.0f;
    float side = 0.0f;
    float rise = 0.0f;
    // The whole body, turned about the floor between its feet, and lowered (negative: raised).
    Turn base;
    float drop = 0.0f;
    Turn pelvis;
    Turn waist;
    Turn chest;
    Turn neck;
    Turn head;
    Limb leg[2];
    Limb arm[2];

    // The trunk bent forward (negative: back) by the degrees, shared by the waist and the chest, the
    // head keeping some of its level.
    void Lean(float degrees)
    {
        waist.pitch += 0.4f * degrees;
        chest.pitch += 0.6f * degrees;
        neck.pitch -= 0.3f * degrees;
    }
    // The trunk turned to the left (negative: right) above the hips.
    void Twist(float degrees)
    {
        waist.yaw += 0.4f * degrees;
        chest.yaw += 0.6f * degrees;
        head.yaw -= 0.3f * degrees;
    }
    // The legs bent so that the hips sink by the depth (0 to 1, a full squat) and the feet stay flat on the
    // floor under them; the trunk leans forward to keep the balance.
    void Crouch(float depth)
    {
        const float angle = 75.0f * depth;
        for (Limb& l : leg) {
            l.forward += angle;
            l.bend += 2.0f * angle;
            l.tip -= angle;
        }
        drop += (kThigh + kShin) * (1.0f - std::cos(angle * kTurn / 360.0f));
        Lean(0.5f * angle);
    }
    // The whole body toppled forward (negative: back) about its feet, raised as it nears the floor so that
    // the chest lies on it.
    void Topple(float degrees)
    {
        base.pitch += degrees;
        drop -= kLyingRaise * std::abs(std::sin(degrees * kTurn / 360.0f));
    }
    // The right arm held so that its hand's grip, and what it holds, points the degrees up from ahead
    // (at 90 straight up, at -90 straight down) whatever the shoulder and elbow do: the wrist takes the
    // difference. A held weapon's blade or shot lies along the grip's forward axis.
    void Aim(Side s, float degrees)
    {
        Limb& a = arm[s];
        a.tip = degrees - a.forward - a.bend;
    }
};

// The left and the right side mirrored: what the left limbs did the right ones do, turns to a side turn
// to the other side, the travel to a side goes to the other.
Pose Mirror(Pose p)
{
    std::swap(p.leg[kLeft], p.leg[kRight]);
    std::swap(p.arm[kLeft], p.arm[kRight]);
    for (Turn* t : {&p.base, &p.pelvis, &p.waist, &p.chest, &p.neck, &p.head}) {
        t->roll = -t->roll;
        t->yaw = -t->yaw;
    }
    p.side = -p.side;
    return p;
}

// Between two poses by the weight (0 the first, 1 the second).
Pose Blend(const Pose& a, const Pose& b, float w)
{
    auto mix = [w](float x, float y) { return x + (y - x) * w; };
    auto turn = [&](const Turn& x, const Turn& y) {
        return Turn{mix(x.roll, y.roll), mix(x.pitch, y.pitch), mix(x.yaw, y.yaw)};
    };
    auto limb = [&](const Limb& x, const Limb& y) {
        return Limb{mix(x.forward, y.forward), mix(x.out, y.out), mix(x.twist, y.twist), mix(x.bend, y.bend),
                    mix(x.tip, y.tip)};
    };
    Pose p;
    p.travel = mix(a.travel, b.travel);
    p.side = mix(a.side, b.side);
    p.rise = mix(a.rise, b.rise);
    p.base = turn(a.base, b.base);
    p.drop = mix(a.drop, b.drop);
    p.pelvis = turn(a.pelvis, b.pelvis);
    p.waist = turn(a.waist, b.waist);
    p.chest = turn(a.chest, b.chest);
    p.neck = turn(a.neck, b.neck);
    p.head = turn(a.head, b.head);
    for (int s = 0; s < 2; ++s) {
        p.leg[s] = limb(a.leg[s], b.leg[s]);
        p.arm[s] = limb(a.arm[s], b.arm[s]);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------------
// The motions the reels are made of.

// Standing at ease: the arms hanging a little away from the body, the elbows a little bent; the chest
// rises with a slow breath (phase in [0, 1]).
Pose Stand(float breath = 0.0f)
{
    Pose p;
    for (Limb& a : p.arm) {
        a.out = 7.0f;
        a.bend = 10.0f;
    }
    p.chest.pitch = -1.5f * std::sin(kTurn * breath);
    p.head.pitch = 1.0f * std::sin(kTurn * breath);
    return p;
}

// A gait's measures: the legs' swing at the hips either way, how far a leg's knee bends as it comes
// through, the arms' swing and their elbows' bend, the trunk's lean and the body's bob.
struct Gait {
    float legSwing;
    float knee;
    float armSwing;
    float elbow;
    float lean;
    float bob;
};

constexpr Gait kWalk = {22.0f, 35.0f, 18.0f, 15.0f, 3.0f, 1.0f};
constexpr Gait kJog = {28.0f, 55.0f, 22.0f, 50.0f, 6.0f, 1.5f};
constexpr Gait kRun = {42.0f, 85.0f, 38.0f, 85.0f, 14.0f, 2.5f};

// One stride (two steps) over the phase: each leg swings forward and back, its knee bending as it comes
// through and its toes rising as it reaches; the arms swing against the legs; the hips and shoulders turn
// against each other; the body dips as a foot takes the weight, twice a stride.
Pose Stride(float phase, const Gait& g)
{
    Pose p = Stand();
    for (int s = 0; s < 2; ++s) {
        const float angle = kTurn * (phase + 0.5f * float(s));
        Limb& l = p.leg[s];
        l.forward = g.legSwing * std::sin(angle);
        l.bend = 5.0f + g.knee * std::max(0.0f, std::cos(angle));
        l.tip = -0.4f * l.forward + 0.3f * l.bend;
        Limb& a = p.arm[s];
        a.forward = -g.armSwing * std::sin(angle);
        a.bend = g.elbow + 0.3f * g.armSwing * std::max(0.0f, -std::sin(angle));
        a.out = 6.0f;
    }
    p.pelvis.yaw = -0.25f * g.legSwing * std::sin(kTurn * phase);
    p.Twist(0.35f * g.legSwing * std::sin(kTurn * phase));
    p.Lean(g.lean);
    p.drop = g.bob * (0.5f + 0.5f * std::cos(2.0f * kTurn * phase));
    return p;
}

// A stride taken backwards: the legs go round the other way and the trunk leans back a little.
Pose BackStride(float phase, const Gait& g)
{
    Pose p = Stride(1.0f - phase, g);
    p.Lean(-2.0f * g.lean);
    return p;
}

// Lying on the front (face down, the head ahead of the feet) or on the back, breathing: the arms out to the
// sides on the floor, the feet pointed along it when face down.
Pose Lying(bool front, float breath = 0.0f)
{
    Pose p;
    p.Topple(front ? 90.0f : -90.0f);
    for (int s = 0; s < 2; ++s) {
        if (front) {
            // Spread on the floor: a bent elbow would put the forearm through it.
            p.arm[s].out = 50.0f;
            p.leg[s].tip = 70.0f;
        } else {
            p.arm[s].out = 30.0f;
            p.arm[s].bend = 20.0f;
        }
        p.leg[s].out = 6.0f;
    }
    p.head.yaw = front ? 60.0f : 0.0f;
    p.chest.pitch = (front ? 1.0f : -1.0f) * 1.5f * std::sin(kTurn * breath);
    return p;
}

// Up from lying (front or back) to standing over the phase: onto the hands and knees (or sitting up) and
// a crouch, and up from the crouch.
Pose GetUp(float phase, bool front)
{
    const Pose lying = Lying(front);
    Pose kneel;
    if (front) {
        // On hands and knees: the body toppled forward on its bent knees.
        kneel.Topple(30.0f);
        kneel.Crouch(0.9f);
        for (Limb& a : kneel.arm)
            a.forward = 70.0f;
    } else {
        // Sitting up: the trunk bent forward over the knees, the hands pushing on the floor behind.
        kneel.Crouch(1.0f);
        kneel.base.pitch -= 25.0f;
        for (Limb& a : kneel.arm) {
            a.forward = -30.0f;
            a.out = 15.0f;
        }
    }
    Pose crouch;
    crouch.Crouch(0.6f);
    if (phase < 0.45f)
        return Blend(lying, kneel, Ease(phase, 0.0f, 0.45f));
    if (phase < 0.7f)
        return Blend(kneel, crouch, Ease(phase, 0.45f, 0.7f));
    return Blend(crouch, Stand(), Ease(phase, 0.7f, 1.0f));
}

// Falling to the floor over the phase, to the front or the back: the knees give, the body topples
// faster and faster, the arms fly out and it comes to lie as Lying does.
Pose Fall(float phase, bool front)
{
    const float knees = Bump(phase, 0.0f, 0.6f);
    const float fall = Ease(phase, 0.1f, 0.75f);
    Pose p = Blend(Stand(), Lying(front), fall * fall);
    p.Crouch(0.35f * knees);
    for (int s = 0; s < 2; ++s) {
        p.arm[s].out += 50.0f * Bump(phase, 0.15f, 0.8f);
        p.arm[s].forward += (front ? 60.0f : -30.0f) * Bump(phase, 0.2f, 0.8f);
    }
    p.head.pitch += (front ? -25.0f : 25.0f) * Bump(phase, 0.3f, 0.9f);
    return p;
}

// The combat stance: the feet apart, the knees a little bent, the right hand holding a weapon up before
// the body (at the grip's angle, 90 upright), the left forearm raised across.
Pose Ready(float breath = 0.0f, float grip = 75.0f)
{
    Pose p = Stand(breath);
    p.Crouch(0.12f);
    p.leg[kLeft].forward += 12.0f;
    p.leg[kRight].forward -= 10.0f;
    for (Limb& l : p.leg)
        l.out = 6.0f;
    p.Twist(-10.0f);
    p.arm[kRight] = Limb{35.0f, 12.0f, 0.0f, 55.0f, 0.0f};
    p.Aim(kRight, grip);
    p.arm[kLeft] = Limb{30.0f, 10.0f, 0.0f, 80.0f, 0.0f};
    return p;
}

// A blow of the right arm over the phase: drawn back to the wind-up pose, struck through to the strike
// pose between the given phases, and back to the combat stance.
Pose Blow(float phase, const Pose& windUp, const Pose& strike, float strikeFrom, float strikeTo)
{
    if (phase < strikeFrom)
        return Blend(Ready(), windUp, Ease(phase, 0.0f, strikeFrom));
    if (phase < strikeTo)
        return Blend(windUp, strike, Ease(phase, strikeFrom, strikeTo));
    return Blend(strike, Ready(), Ease(phase, strikeTo + 0.1f, 1.0f));
}

// The three blows of a sword's combo: a cut down from over the right shoulder, a cut across from right to
// left and a thrust, the body turning and stepping into each.
Pose OverheadCut(float phase)
{
    Pose windUp = Ready();
    windUp.arm[kRight] = Limb{160.0f, 25.0f, 0.0f, 40.0f, 0.0f};
    windUp.Aim(kRight, 150.0f);
    windUp.Twist(-25.0f);
    windUp.Lean(-8.0f);
    Pose strike = Ready();
    strike.arm[kRight] = Limb{55.0f, 5.0f, 0.0f, 5.0f, 0.0f};
    strike.Aim(kRight, -25.0f);
    strike.Twist(20.0f);
    strike.Lean(15.0f);
    strike.leg[kLeft].forward += 10.0f;
    return Blow(phase, windUp, strike, 0.35f, 0.55f);
}

Pose CrossCut(float phase)
{
    Pose windUp = Ready();
    windUp.arm[kRight] = Limb{70.0f, 60.0f, 0.0f, 60.0f, 0.0f};
    windUp.Aim(kRight, 60.0f);
    windUp.Twist(-45.0f);
    Pose strike = Ready();
    strike.arm[kRight] = Limb{80.0f, -35.0f, 0.0f, 10.0f, 0.0f};
    strike.Aim(kRight, 10.0f);
    strike.Twist(40.0f);
    strike.Lean(8.0f);
    return Blow(phase, windUp, strike, 0.35f, 0.55f);
}

Pose Thrust(float phase)
{
    Pose windUp = Ready();
    windUp.arm[kRight] = Limb{-25.0f, 10.0f, 0.0f, 110.0f, 0.0f};
    windUp.Aim(kRight, 0.0f);
    windUp.Twist(-20.0f);
    Pose strike = Ready();
    strike.arm[kRight] = Limb{85.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    strike.Aim(kRight, 0.0f);
    strike.Twist(15.0f);
    strike.Lean(15.0f);
    strike.leg[kLeft].forward += 20.0f;
    strike.leg[kLeft].bend += 25.0f;
    strike.drop += 3.0f;
    return Blow(phase, windUp, strike, 0.35f, 0.5f);
}

// A heavy blow: both hands raised high overhead and brought down with the whole body.
Pose HeavyCut(float phase)
{
    Pose windUp = Ready();
    windUp.arm[kRight] = Limb{170.0f, 5.0f, 0.0f, 30.0f, 0.0f};
    windUp.Aim(kRight, 160.0f);
    windUp.arm[kLeft] = Limb{165.0f, -5.0f, 0.0f, 40.0f, 0.0f};
    windUp.Lean(-15.0f);
    Pose strike = Ready();
    strike.arm[kRight] = Limb{40.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    strike.Aim(kRight, -40.0f);
    strike.arm[kLeft] = Limb{45.0f, -15.0f, 0.0f, 20.0f, 0.0f};
    strike.Crouch(0.3f);
    strike.Lean(20.0f);
    return Blow(phase, windUp, strike, 0.4f, 0.6f);
}

// A spinning slash: the whole body turns once about its feet, the blade held out to the side.
Pose Spin(float phase)
{
    Pose held = Ready();
    held.arm[kRight] = Limb{85.0f, 60.0f, 0.0f, 0.0f, 0.0f};
    held.Aim(kRight, 0.0f);
    held.Crouch(0.2f);
    Pose p = Blend(Ready(), held, Bump(phase, 0.1f, 0.85f));
    p.base.yaw = -360.0f * Ease(phase, 0.15f, 0.75f);
    return p;
}

// Thrown off balance: the body rocks back a step with its arms up, and recovers (recoil 0 to 1 over a
// bump).
Pose Reel(float phase)
{
    const float rock = Bump(phase, 0.0f, 1.0f);
    Pose p = Ready();
    p.Lean(-22.0f * rock);
    p.head.pitch -= 10.0f * rock;
    p.arm[kRight].forward += 50.0f * rock;
    p.arm[kRight].out += 25.0f * rock;
    p.Aim(kRight, 75.0f + 40.0f * rock);
    p.arm[kLeft].out += 35.0f * rock;
    p.leg[kRight].forward -= 15.0f * rock;
    return p;
}

// The guard of a held weapon where a blow will land: high before the face (height 1) or low before the
// hips (0), to the left (side 1), the middle (0) or the right (-1); a recoil rocks the body back.
Pose SwordBlock(float height, float side, float recoil = 0.0f)
{
    Pose p = Ready();
    p.arm[kRight] = Limb{35.0f + 55.0f * height, 10.0f, 0.0f, 40.0f + 30.0f * height, 0.0f};
    p.Aim(kRight, height > 0.5f ? 95.0f : -70.0f);
    p.arm[kLeft] = Limb{40.0f + 50.0f * height, 5.0f, 0.0f, 90.0f, 0.0f};
    p.Twist(25.0f * side);
    p.Crouch(0.15f + 0.25f * (1.0f - height));
    p.Lean(-15.0f * recoil);
    p.head.pitch -= 8.0f * recoil;
    p.arm[kRight].forward -= 15.0f * recoil;
    return p;
}

// A bare-handed guard: both forearms raised before the face; the recoil of a blocked blow rocks the body
// back.
Pose Guard(float recoil)
{
    Pose p = Stand();
    p.Crouch(0.1f);
    for (Limb& a : p.arm) {
        a.forward = 55.0f - 15.0f * recoil;
        a.out = -5.0f;
        a.bend = 110.0f;
        a.tip = 10.0f;
    }
    p.Lean(5.0f - 18.0f * recoil);
    p.head.pitch = 5.0f;
    return p;
}

// Struck from the front (a small or a heavy blow): the head and the chest snap back, the arms fly up and
// the body comes upright again.
Pose HitFront(float phase, float strength)
{
    const float snap = Bump(phase, 0.0f, 1.0f) * (1.0f - 0.5f * Ease(phase, 0.3f, 1.0f));
    Pose p = Stand();
    p.Lean(-25.0f * strength * snap);
    p.head.pitch -= 20.0f * strength * snap;
    for (Limb& a : p.arm) {
        a.out += 30.0f * strength * snap;
        a.forward += 25.0f * strength * snap;
    }
    p.leg[kRight].forward -= 15.0f * strength * snap;
    p.Crouch(0.15f * strength * snap);
    return p;
}

// Struck from behind: the body pitches forward and recovers.
Pose HitBack(float phase, float strength)
{
    const float snap = Bump(phase, 0.0f, 1.0f);
    Pose p = Stand();
    p.Lean(25.0f * strength * snap);
    p.head.pitch += 15.0f * strength * snap;
    for (Limb& a : p.arm)
        a.forward -= 30.0f * strength * snap;
    p.leg[kLeft].forward += 15.0f * strength * snap;
    p.Crouch(0.2f * strength * snap);
    return p;
}

// Climbing and hanging: the arms raised above the head, the hands on what is climbed.
Pose Reach(float arms)
{
    Pose p = Stand();
    for (Limb& a : p.arm) {
        a.forward = arms;
        a.out = 10.0f;
        a.bend = 20.0f;
    }
    p.head.pitch = -15.0f;
    return p;
}

// One rung (32 units) a cycle, up (or down, the root only), the arms and the legs taking turns.
Pose ClimbRung(float phase, float direction)
{
    Pose p = Reach(160.0f);
    p.rise = direction * 32.0f * phase;
    for (int s = 0; s < 2; ++s) {
        const float step = std::sin(kTurn * (phase + 0.5f * float(s)));
        p.arm[s].forward = 150.0f + 15.0f * step;
        p.arm[s].bend = 30.0f - 25.0f * step;
        p.leg[s].forward = 25.0f + 25.0f * step;
        p.leg[s].bend = 30.0f + 40.0f * step;
    }
    return p;
}

// Pressed with the back to a wall, the arms out along it: shuffling sideways (direction 1 to the left,
// -1 to the right) at 60 units a second, or leaning out past its end to that side.
Pose Hug()
{
    Pose p = Stand();
    for (Limb& a : p.arm) {
        a.out = 35.0f;
        a.forward = -10.0f;
        a.bend = 15.0f;
    }
    p.Lean(-4.0f);
    return p;
}

Pose Shuffle(float phase, float direction)
{
    Pose p = Hug();
    p.side = direction * 60.0f * Seconds(31) * phase;
    const int lead = direction > 0.0f ? kLeft : kRight;
    p.leg[lead].out = 14.0f * Bump(phase, 0.0f, 0.5f) + 6.0f;
    p.leg[1 - lead].out = 14.0f * Bump(phase, 0.5f, 1.0f) + 6.0f;
    p.leg[lead].bend = 20.0f * Bump(phase, 0.0f, 0.5f);
    p.leg[1 - lead].bend = 20.0f * Bump(phase, 0.5f, 1.0f);
    return p;
}

Pose LeanOut(float phase, float direction)
{
    Pose p = Hug();
    const float lean = Ease(phase, 0.0f, 1.0f);
    p.waist.roll = direction * 15.0f * lean;
    p.chest.roll = direction * 15.0f * lean;
    p.head.roll = -direction * 10.0f * lean;
    p.head.yaw = direction * 40.0f * lean;
    return p;
}

// The combat stance's side step (direction 1 to the left, -1 to the right) at 80 units a second, the legs
// opening and closing, the arms up before the body.
Pose SideStep(float phase, float direction, float speed)
{
    Pose p = Guard(0.0f);
    p.side = direction * speed * Seconds(31) * phase;
    const int lead = direction > 0.0f ? kLeft : kRight;
    p.leg[lead].out = 6.0f + 16.0f * Bump(phase, 0.0f, 0.6f);
    p.leg[1 - lead].out = 6.0f + 10.0f * Bump(phase, 0.4f, 1.0f);
    p.leg[lead].bend = 25.0f * Bump(phase, 0.0f, 0.5f);
    p.leg[1 - lead].bend = 25.0f * Bump(phase, 0.5f, 1.0f);
    return p;
}

// The dodge to a side: down into a crouch, 64 units across and up again.
Pose SideJump(float phase, float direction)
{
    Pose p = Guard(0.0f);
    p.Crouch(0.5f * std::sin(0.5f * kTurn * phase));
    p.side = direction * 64.0f * Ease(phase, 0.1f, 0.8f);
    p.base.roll = -direction * 12.0f * Bump(phase, 0.1f, 0.8f);
    const int lead = direction > 0.0f ? kLeft : kRight;
    p.leg[lead].out += 20.0f * Bump(phase, 0.1f, 0.8f);
    return p;
}

// A punch of the right (or, mirrored, the left) fist: drawn back, thrown straight out at the phase's
// middle and pulled back, the body turning into it.
Pose Punch(float phase, bool hook)
{
    const float throwIn = Bump(phase, 0.15f, 0.75f);
    const float draw = Bump(phase, 0.0f, 0.3f);
    Pose p = Guard(0.0f);
    Limb& a = p.arm[kRight];
    a.forward = 55.0f + 35.0f * throwIn - 30.0f * draw;
    a.bend = 110.0f - 100.0f * throwIn;
    a.out = hook ? 45.0f * throwIn : -5.0f;
    p.Twist(-15.0f * draw + 30.0f * throwIn);
    p.Lean(10.0f * throwIn);
    p.leg[kLeft].forward += 15.0f * throwIn;
    return p;
}

// A kick of the right leg out ahead at the phase's middle.
Pose Kick(float phase)
{
    const float kick = Bump(phase, 0.15f, 0.85f);
    Pose p = Guard(0.0f);
    Limb& l = p.leg[kRight];
    l.forward = 85.0f * kick;
    l.bend = 70.0f * Bump(phase, 0.0f, 0.5f) * (1.0f - kick) + 10.0f;
    p.Lean(-15.0f * kick);
    p.leg[kLeft].bend += 15.0f * kick;
    return p;
}

// Seizing a creature by the neck with the right hand: the arm out ahead at the height of a throat, the
// hand upright so that a creature held at the grip hangs upright from it; the left fist ready to strike.
Pose Hold(float lift)
{
    Pose p = Stand();
    p.arm[kRight] = Limb{85.0f + 15.0f * lift, 0.0f, 0.0f, 5.0f, 0.0f};
    p.Aim(kRight, 0.0f);
    p.arm[kLeft] = Limb{40.0f, 10.0f, 0.0f, 100.0f, 0.0f};
    p.Lean(-6.0f * lift);
    p.leg[kLeft].forward = 10.0f;
    p.leg[kRight].forward = -8.0f;
    return p;
}

// Bent over what is fed on: the trunk and the head down to a creature's neck, the hands holding it.
Pose Feed(float depth, float suck = 0.0f)
{
    Pose p = Stand();
    p.Crouch(0.35f * depth);
    p.Lean(35.0f * depth);
    p.neck.pitch += 25.0f * depth + 4.0f * suck;
    p.head.pitch += 10.0f * depth;
    for (Limb& a : p.arm) {
        a.forward = 60.0f * depth;
        a.out = -10.0f * depth;
        a.bend = 60.0f * depth;
    }
    return p;
}

// A hand thrust ahead, the palm out (a gift cast at a creature), to the extent given.
Pose Cast(float extent)
{
    Pose p = Stand();
    p.arm[kRight] = Limb{25.0f + 65.0f * extent, 0.0f, 0.0f, 90.0f * (1.0f - extent), 0.0f};
    p.Aim(kRight, 70.0f);
    p.Twist(-10.0f + 20.0f * extent);
    p.leg[kLeft].forward = 10.0f * extent;
    return p;
}

// Both hands on something ahead at the height of the chest, leaning into it (push) or away from it
// (pull).
Pose HoldAhead(float lean)
{
    Pose p = Stand();
    for (Limb& a : p.arm) {
        a.forward = 75.0f;
        a.out = -5.0f;
        a.bend = 25.0f;
    }
    p.Lean(lean);
    p.leg[kLeft].forward = 15.0f;
    p.leg[kRight].forward = -15.0f;
    p.leg[kLeft].bend = 15.0f;
    return p;
}

// A stoop to the floor at the right hand, reaching it at the phase reach and standing again.
Pose Stoop(float phase, float reach)
{
    const float down = phase < reach ? Ease(phase, 0.0f, reach) : 1.0f - Ease(phase, reach + 0.1f, 1.0f);
    Pose p = Stand();
    p.Crouch(0.55f * down);
    p.Lean(30.0f * down);
    p.arm[kRight].forward += 50.0f * down;
    p.arm[kRight].bend -= 10.0f * down;
    return p;
}

// Drawing a weapon from the back (or, reversed, putting it away): the right hand goes over the shoulder
// to the back, where it is at the phase reach, and comes forward to the combat stance.
Pose Draw(float phase, float reach)
{
    Pose back = Stand();
    back.arm[kRight] = Limb{165.0f, 20.0f, 0.0f, 120.0f, 0.0f};
    back.head.yaw = -15.0f;
    if (phase < reach)
        return Blend(Stand(), back, Ease(phase, 0.0f, reach));
    return Blend(back, Ready(), Ease(phase, reach + 0.05f, 1.0f));
}

// A crossbow held level ahead in both hands, aimed (up the degrees) and kicking up by the recoil.
Pose CrossbowAim(float recoil = 0.0f)
{
    Pose p = Stand();
    p.arm[kRight] = Limb{75.0f + 12.0f * recoil, -10.0f, 0.0f, 35.0f, 0.0f};
    p.Aim(kRight, 8.0f * recoil);
    p.arm[kLeft] = Limb{80.0f + 10.0f * recoil, -25.0f, 0.0f, 25.0f, 0.0f};
    p.Twist(10.0f);
    p.leg[kLeft].forward = 12.0f;
    p.leg[kRight].forward = -10.0f;
    p.Lean(-5.0f * recoil);
    return p;
}

// A bow held out ahead in the right hand, upright, its string drawn to the face by the left hand to the
// extent given.
Pose BowDraw(float drawn)
{
    Pose p = Stand();
    p.arm[kRight] = Limb{88.0f, 0.0f, 0.0f, 5.0f, 0.0f};
    p.Aim(kRight, 0.0f);
    p.arm[kLeft] = Limb{80.0f, -20.0f + 10.0f * drawn, 0.0f, 40.0f + 85.0f * drawn, 0.0f};
    p.Twist(-15.0f);
    p.head.yaw = 10.0f;
    p.leg[kLeft].forward = -8.0f;
    p.leg[kRight].forward = 12.0f;
    return p;
}

// ---------------------------------------------------------------------------------------------------------
// The reels.

using PoseAt = std::function<Pose(float phase)>;

struct FigureReel {
    const char* name;
    int frames;
    PoseAt pose;
};

constexpr int kReadyFrames = 61;
constexpr int kRunFrames = 21;
constexpr int kJogFrames = 31;
constexpr int kWalkBackFrames = 31;
// The player's ground speeds at playback rate 1, in units a second.
constexpr float kRunSpeed = 250.0f;
constexpr float kJogSpeed = 93.75f;
constexpr float kWalkBackSpeed = -100.0f;

// A reel that moves at the speed (units a second) over its frames.
Pose Moving(Pose p, float phase, int frames, float speed)
{
    p.travel = speed * Seconds(frames) * phase;
    return p;
}

// The player's reels, each listed in malrek.etp: their names, frame counts and ground motion are what the
// player's behaviours and its animation script count on.
std::vector<FigureReel> PlayerReels()
{
    return {
        {"malrek_ready", kReadyFrames, [](float t) { return Stand(t); }},
        {"malrek_run", kRunFrames, [](float t) { return Moving(Stride(t, kRun), t, kRunFrames, kRunSpeed); }},
        {"malrek_jog", kJogFrames, [](float t) { return Moving(Stride(t, kJog), t, kJogFrames, kJogSpeed); }},
        {"malrek_walkback", kWalkBackFrames,
         [](float t) { return Moving(BackStride(t, kWalk), t, kWalkBackFrames, kWalkBackSpeed); }},
        // The take-off: down into a crouch, the arms swinging back, and up onto the toes as they swing up.
        {"malrek_takeoff", 7,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.5f * std::sin(0.5f * kTurn * t) - 0.1f * t);
             for (Limb& a : p.arm)
                 a.forward = -40.0f + 120.0f * Ease(t, 0.3f, 1.0f);
             for (Limb& l : p.leg)
                 l.tip += 25.0f * Ease(t, 0.5f, 1.0f);
             return p;
         }},
        // Rising: the knees tucked, the arms up.
        {"malrek_rise", 16,
         [](float t) {
             Pose p = Stand();
             for (Limb& l : p.leg) {
                 l.forward = 45.0f + 5.0f * std::sin(kTurn * t);
                 l.bend = 80.0f;
             }
             for (Limb& a : p.arm) {
                 a.forward = 110.0f;
                 a.out = 20.0f;
                 a.bend = 30.0f;
             }
             return p;
         }},
        // Falling: the arms up and out, waving; the legs hanging apart.
        {"malrek_fall", 16,
         [](float t) {
             Pose p = Stand();
             for (int s = 0; s < 2; ++s) {
                 p.arm[s].out = 70.0f + 15.0f * std::sin(kTurn * (t + 0.5f * float(s)));
                 p.arm[s].forward = 30.0f;
                 p.arm[s].bend = 30.0f;
                 p.leg[s].forward = s == 0 ? 15.0f : -10.0f;
                 p.leg[s].bend = 25.0f;
             }
             p.Lean(5.0f);
             return p;
         }},
        // Gliding: the arms straight out, the body pitched well forward, the legs trailing.
        {"malrek_glide", 31,
         [](float t) {
             Pose p = Stand();
             p.base.pitch = 50.0f;
             p.base.roll = 4.0f * std::sin(kTurn * t);
             p.neck.pitch = -35.0f;
             for (Limb& a : p.arm) {
                 a.out = 85.0f + 4.0f * std::sin(kTurn * t);
                 a.bend = 5.0f;
             }
             for (Limb& l : p.leg)
                 l.forward = -10.0f;
             return p;
         }},
        // Sliding: leaning back against the slope, the arms out for balance.
        {"malrek_slide", 31,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.3f);
             p.Lean(-25.0f);
             p.base.roll = 4.0f * std::sin(kTurn * t);
             p.leg[kLeft].forward += 20.0f;
             for (Limb& a : p.arm) {
                 a.out = 45.0f;
                 a.forward = 20.0f;
             }
             return p;
         }},
        // Landing standing: a crouch that rises again; on the run, a shallower one, over sooner.
        {"malrek_land", 10,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.6f * std::sin(0.5f * kTurn * t) * (1.0f - 0.3f * t));
             return p;
         }},
        {"malrek_runland", 7,
         [](float t) {
             Pose p = Stride(0.25f, kJog);
             p.Crouch(0.35f * std::sin(0.5f * kTurn * t));
             return p;
         }},
        // Falling over to lie face down, and on the back.
        {"malrek_lyingfront", 19, [](float t) { return Fall(t, true); }},
        {"malrek_lyingback", 19, [](float t) { return Fall(t, false); }},
        // Dying: the knees give, the body slumps forward onto its face and lies still.
        {"malrek_death", 31,
         [](float t) {
             Pose p = Fall(t, true);
             p.head.yaw = 60.0f * Ease(t, 0.6f, 1.0f);
             return p;
         }},
        // Leaving stealth: up from a low crouch.
        {"malrek_stealthexit", 10,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.7f * (1.0f - Ease(t, 0.0f, 1.0f)));
             return p;
         }},
        // A blow from the front: the body snaps back and recovers where it stands; from behind, it pitches
        // forward.
        {"malrek_stagger", 15, [](float t) { return HitFront(t, 1.0f); }},
        {"malrek_staggerback", 15, [](float t) { return HitBack(t, 1.0f); }},
        // Lying on the ground, face down and face up, breathing, for a little over a second.
        {"malrek_lying", 40, [](float t) { return Lying(true, t); }},
        {"malrek_lyingup", 40, [](float t) { return Lying(false, t); }},
        // Getting up from lying face down, slowly or at once.
        {"malrek_getup", 25, [](float t) { return GetUp(t, true); }},
        {"malrek_quickgetup", 10, [](float t) { return GetUp(0.3f + 0.7f * t, true); }},
        // Drowning: the arms thrashing above the head.
        {"malrek_drown", 31,
         [](float t) {
             Pose p = Stand();
             for (int s = 0; s < 2; ++s) {
                 p.arm[s].forward = 150.0f + 30.0f * std::sin(2.0f * kTurn * (t + 0.25f * float(s)));
                 p.arm[s].out = 30.0f;
                 p.arm[s].bend = 30.0f;
                 p.leg[s].bend = 30.0f + 20.0f * std::sin(2.0f * kTurn * (t + 0.5f * float(s)));
             }
             p.head.pitch = -30.0f;
             return p;
         }},
        {"malrek_climbhold", 31,
         [](float t) {
             Pose p = Reach(160.0f + 3.0f * std::sin(kTurn * t));
             p.leg[kLeft].forward = 30.0f;
             p.leg[kLeft].bend = 40.0f;
             return p;
         }},
        {"malrek_climbup", 16, [](float t) { return ClimbRung(t, 1.0f); }},
        // Down a rung: the climb up played backwards, the root going down.
        {"malrek_climbdown", 16,
         [](float t) {
             Pose p = ClimbRung(1.0f - t, 1.0f);
             p.rise = -32.0f * t;
             return p;
         }},
        // Off the top of a ladder: up past its top first, then forward over it.
        {"malrek_climboff", 16,
         [](float t) {
             Pose p = Blend(ClimbRung(0.25f, 1.0f), Stand(), Ease(t, 0.4f, 1.0f));
             p.rise = 48.0f * Ease(t, 0.0f, 0.6f);
             p.travel = 24.0f * Ease(t, 0.5f, 1.0f);
             return p;
         }},
        // Off the bottom: a step back from the ladder.
        {"malrek_stepoff", 10,
         [](float t) {
             Pose p = Blend(ClimbRung(0.0f, 1.0f), Stride(0.75f, kWalk), Ease(t, 0.0f, 1.0f));
             p.rise = 0.0f;
             p.travel = -16.0f * t;
             return p;
         }},
        // Up from a hang onto the ledge: above its top first, then forward onto it on the knees and up.
        {"malrek_pullup", 19,
         [](float t) {
             Pose crouch = Stand();
             crouch.Crouch(0.7f);
             Pose p = t < 0.5f ? Blend(Reach(165.0f), crouch, Ease(t, 0.0f, 0.5f))
                               : Blend(crouch, Stand(), Ease(t, 0.5f, 1.0f));
             p.rise = 72.0f * Ease(t, 0.0f, 0.6f);
             p.travel = 40.0f * Ease(t, 0.5f, 1.0f);
             return p;
         }},
        {"malrek_hug", 10, [](float t) { return Blend(Stand(), Hug(), Ease(t, 0.0f, 1.0f)); }},
        {"malrek_hugstep", 10, [](float t) { return Blend(Hug(), Stand(), Ease(t, 0.0f, 1.0f)); }},
        {"malrek_shuffleplus", 31, [](float t) { return Shuffle(t, 1.0f); }},
        {"malrek_shuffleminus", 31, [](float t) { return Shuffle(t, -1.0f); }},
        {"malrek_leanplus", 10, [](float t) { return LeanOut(t, 1.0f); }},
        {"malrek_leanminus", 10, [](float t) { return LeanOut(t, -1.0f); }},
        {"malrek_strafeleft", 31, [](float t) { return SideStep(t, 1.0f, 80.0f); }},
        {"malrek_straferight", 31, [](float t) { return SideStep(t, -1.0f, 80.0f); }},
        {"malrek_sidejumpleft", 13, [](float t) { return SideJump(t, 1.0f); }},
        {"malrek_sidejumpright", 13, [](float t) { return SideJump(t, -1.0f); }},
        {"malrek_guard", 31,
         [](float t) {
             Pose p = Guard(0.0f);
             p.chest.pitch += 1.0f * std::sin(kTurn * t);
             return p;
         }},
        {"malrek_guardrecoil", 10, [](float t) { return Guard(std::sin(0.5f * kTurn * t)); }},
        // The bare-handed combo, its blows landing a little after their middles, where the player's
        // script raises their hits: a right hook, a left hook and a kick.
        {"malrek_attack1", 13, [](float t) { return Punch(t, true); }},
        {"malrek_attack2", 13, [](float t) { return Mirror(Punch(t, true)); }},
        {"malrek_attack3", 16, [](float t) { return Kick(t); }},
        // A blow at a creature on the ground: down on one knee, the fist driven down.
        {"malrek_groundattack", 16,
         [](float t) {
             const float down = Bump(t, 0.0f, 1.0f);
             Pose p = Guard(0.0f);
             p.Crouch(0.6f * down);
             p.Lean(25.0f * down);
             p.arm[kRight].forward = 55.0f + 40.0f * Bump(t, 0.2f, 0.7f);
             p.arm[kRight].bend = 110.0f - 100.0f * Bump(t, 0.25f, 0.7f);
             return p;
         }},
        // The speed attack: a lunge, the fist thrown far out.
        {"malrek_speedattack", 13,
         [](float t) {
             Pose p = Punch(t, false);
             p.leg[kLeft].forward += 20.0f * Bump(t, 0.1f, 0.9f);
             p.leg[kLeft].bend += 30.0f * Bump(t, 0.1f, 0.9f);
             p.drop += 5.0f * Bump(t, 0.1f, 0.9f);
             return p;
         }},
        // A kill from behind: both hands on the victim's head and a sharp twist.
        {"malrek_stealthkill", 25,
         [](float t) {
             Pose p = HoldAhead(5.0f);
             const float twist = Ease(t, 0.4f, 0.55f) * (1.0f - Ease(t, 0.75f, 1.0f));
             p.arm[kLeft].forward += 25.0f;
             p.arm[kRight].forward += 25.0f;
             p.Twist(-30.0f * twist);
             p.arm[kLeft].out += 20.0f * twist;
             return p;
         }},
        // The grab: the right hand goes out to the throat and closes on it (the held creature is linked to
        // the grip a tenth of a second in), holds it up, the left fist strikes it, and the arm throws it
        // or lets it go.
        {"malrek_grabseize", 10, [](float t) { return Blend(Guard(0.0f), Hold(0.0f), Ease(t, 0.0f, 0.4f)); }},
        {"malrek_grabhold", 31,
         [](float t) {
             Pose p = Hold(1.0f);
             p.chest.pitch += 1.5f * std::sin(kTurn * t);
             return p;
         }},
        {"malrek_grabpunch", 10,
         [](float t) {
             Pose p = Hold(1.0f);
             const float hit = Bump(t, 0.0f, 1.0f);
             p.arm[kLeft].forward = 40.0f + 45.0f * hit;
             p.arm[kLeft].bend = 100.0f - 80.0f * hit;
             p.Twist(-20.0f * hit);
             return p;
         }},
        {"malrek_grabthrow", 13,
         [](float t) {
             Pose p = Hold(1.0f);
             const float heave = Ease(t, 0.0f, 0.3f);
             p.arm[kRight].forward = 100.0f + 50.0f * heave;
             p.arm[kRight].out = 20.0f * heave;
             p.Twist(-30.0f * Bump(t, 0.0f, 0.5f));
             p.Lean(15.0f * heave);
             return Blend(p, Guard(0.0f), Ease(t, 0.5f, 1.0f));
         }},
        {"malrek_grabrelease", 10, [](float t) { return Blend(Hold(1.0f), Guard(0.0f), Ease(t, 0.2f, 1.0f)); }},
        {"malrek_grabmiss", 13,
         [](float t) {
             Pose p = Blend(Guard(0.0f), Hold(0.0f), Bump(t, 0.0f, 0.8f));
             p.Lean(15.0f * Bump(t, 0.2f, 0.9f));
             return p;
         }},
        // Feeding: down to the victim's neck, drinking, and up again.
        {"malrek_feedbite", 13, [](float t) { return Feed(Ease(t, 0.0f, 0.6f)); }},
        {"malrek_feeddrink", 31, [](float t) { return Feed(1.0f, std::sin(2.0f * kTurn * t)); }},
        {"malrek_feedfinish", 13,
         [](float t) {
             Pose p = Blend(Feed(1.0f), Stand(), Ease(t, 0.0f, 0.7f));
             // The back of the hand across the mouth.
             const float wipe = Bump(t, 0.4f, 1.0f);
             p.arm[kRight].forward += 70.0f * wipe;
             p.arm[kRight].bend += 90.0f * wipe;
             return p;
         }},
        // Working an interactable: the right hand out to it and back.
        {"malrek_interact", 13,
         [](float t) {
             Pose p = Stand();
             const float reach = Bump(t, 0.0f, 1.0f);
             p.arm[kRight].forward = 80.0f * reach;
             p.arm[kRight].bend = 10.0f + 20.0f * (1.0f - reach);
             p.Lean(10.0f * reach);
             return p;
         }},
        // Pushing and pulling a pushable: a step into it or back from it, the hands on it.
        {"malrek_push", 19,
         [](float t) {
             Pose p = HoldAhead(15.0f);
             p.leg[kLeft].forward += 15.0f * Bump(t, 0.0f, 0.6f);
             p.leg[kRight].forward += 20.0f * Bump(t, 0.4f, 1.0f);
             p.arm[kLeft].bend -= 15.0f * Bump(t, 0.2f, 0.8f);
             p.arm[kRight].bend -= 15.0f * Bump(t, 0.2f, 0.8f);
             return p;
         }},
        {"malrek_pull", 19,
         [](float t) {
             Pose p = HoldAhead(-15.0f);
             p.leg[kRight].forward -= 15.0f * Bump(t, 0.0f, 0.6f);
             p.leg[kLeft].forward -= 20.0f * Bump(t, 0.4f, 1.0f);
             p.arm[kLeft].bend += 25.0f * Bump(t, 0.2f, 0.8f);
             p.arm[kRight].bend += 25.0f * Bump(t, 0.2f, 0.8f);
             return p;
         }},
        {"malrek_pushhold", 31,
         [](float t) {
             Pose p = HoldAhead(8.0f);
             p.chest.pitch += 1.0f * std::sin(kTurn * t);
             return p;
         }},
        // A gift cast at a creature (telekinesis, rupture, the end of a charm): the hand thrust out.
        {"malrek_cast", 13, [](float t) { return Cast(Bump(t, 0.0f, 1.4f)); }},
        // Charming: the hand held out to the creature, beckoning.
        {"malrek_charm", 31,
         [](float t) {
             Pose p = Cast(0.8f);
             p.arm[kRight].bend += 20.0f * Bump(t, 0.0f, 0.5f);
             p.arm[kRight].tip += 25.0f * Bump(t, 0.0f, 0.5f);
             return p;
         }},
        // The super jump's aim: low on bent knees, the arms back, ready to spring.
        {"malrek_crouchaim", 31,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.55f + 0.03f * std::sin(kTurn * t));
             for (Limb& a : p.arm)
                 a.forward = -35.0f;
             return p;
         }},
    };
}

// The reels of every figure: the creatures' and those the player plays with a weapon in hand (the
// weapons' animation scripts name them).
std::vector<FigureReel> FigureReels()
{
    return {
        {"figure_idle", 61, [](float t) { return Stand(t); }},
        // A monk at prayer: the hands together before the chest, the head bowed.
        {"figure_pray", 61,
         [](float t) {
             Pose p = Stand(t);
             for (Limb& a : p.arm) {
                 a.forward = 25.0f;
                 a.out = -12.0f;
                 a.bend = 100.0f;
             }
             p.neck.pitch = 20.0f;
             return p;
         }},
        // Walking a stride a second (the creatures' clips give the ground motion), backing off, and
        // running (its clips play it twice as fast).
        {"figure_walk", 31, [](float t) { return Stride(t, kWalk); }},
        {"figure_back", 31, [](float t) { return BackStride(t, kWalk); }},
        {"figure_run", 31, [](float t) { return Stride(t, kRun); }},
        // Turning on the spot: small steps, the feet coming round under the body.
        {"figure_turn", 31,
         [](float t) {
             Pose p = Stride(t, Gait{8.0f, 30.0f, 4.0f, 12.0f, 0.0f, 0.5f});
             p.leg[kLeft].out += 5.0f * Bump(t, 0.0f, 0.5f);
             p.leg[kRight].out += 5.0f * Bump(t, 0.5f, 1.0f);
             return p;
         }},
        {"figure_ready", 61, [](float t) { return Ready(t); }},
        // Tired: bent over, the hands on the knees, breathing hard.
        {"figure_tired", 61,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.2f);
             p.Lean(30.0f + 4.0f * std::sin(2.0f * kTurn * t));
             for (Limb& a : p.arm) {
                 a.forward = 45.0f;
                 a.bend = 15.0f;
             }
             p.neck.pitch -= 15.0f;
             return p;
         }},
        {"figure_swing1", 16, [](float t) { return OverheadCut(t); }},
        {"figure_swing2", 16, [](float t) { return CrossCut(t); }},
        {"figure_swing3", 16, [](float t) { return Thrust(t); }},
        {"figure_heavy", 16, [](float t) { return HeavyCut(t); }},
        {"figure_spin", 16, [](float t) { return Spin(t); }},
        {"figure_reel", 16, [](float t) { return Reel(t); }},
        {"figure_blockhigh", 31, [](float t) { return SwordBlock(1.0f, 0.0f, 0.05f * Bump(t, 0.0f, 1.0f)); }},
        {"figure_blockleft", 31, [](float) { return SwordBlock(1.0f, 1.0f); }},
        {"figure_blockright", 31, [](float) { return SwordBlock(1.0f, -1.0f); }},
        {"figure_blocklowleft", 31, [](float) { return SwordBlock(0.0f, 1.0f); }},
        {"figure_blocklowright", 31, [](float) { return SwordBlock(0.0f, -1.0f); }},
        {"figure_blockrecoil", 16, [](float t) { return SwordBlock(1.0f, 0.0f, Bump(t, 0.0f, 1.0f)); }},
        {"figure_flinch", 16, [](float t) { return HitFront(t, 0.7f); }},
        {"figure_flinchback", 16, [](float t) { return HitBack(t, 0.7f); }},
        {"figure_hitheavy", 16, [](float t) { return HitFront(t, 1.3f); }},
        // Knocked off the feet: onto the back (struck from the front), onto the front (from behind), or
        // spun round as it falls back; lying there, and up again.
        {"figure_falltoback", 31, [](float t) { return Fall(t, false); }},
        {"figure_falltofront", 31, [](float t) { return Fall(t, true); }},
        {"figure_corkscrew", 31,
         [](float t) {
             Pose p = Fall(t, false);
             p.base.yaw = 360.0f * Ease(t, 0.0f, 0.7f);
             return p;
         }},
        {"figure_lieback", 61, [](float t) { return Lying(false, t); }},
        {"figure_liefront", 61, [](float t) { return Lying(true, t); }},
        {"figure_getupback", 31, [](float t) { return GetUp(t, false); }},
        {"figure_getupfront", 31, [](float t) { return GetUp(t, true); }},
        // Crawling face down, the arms reaching ahead along the floor in turn and the knees drawn up
        // beside the body; struck there.
        {"figure_crawl", 31,
         [](float t) {
             Pose p = Lying(true);
             for (int s = 0; s < 2; ++s) {
                 const float reach = std::sin(kTurn * (t + 0.5f * float(s)));
                 p.arm[s].forward = 150.0f + 25.0f * reach;
                 p.arm[s].out = 30.0f - 15.0f * reach;
                 p.leg[s].out = 20.0f - 15.0f * reach;
                 p.leg[s].bend = 20.0f - 15.0f * reach;
             }
             p.head.yaw = 0.0f;
             p.neck.pitch = -30.0f;
             return p;
         }},
        {"figure_crawlhit", 16,
         [](float t) {
             Pose p = Lying(true);
             p.head.yaw = 0.0f;
             p.neck.pitch = -30.0f - 25.0f * Bump(t, 0.0f, 1.0f);
             p.chest.pitch -= 10.0f * Bump(t, 0.0f, 1.0f);
             return p;
         }},
        // Ducking a blow, and cowering: low, the arms over the head (trembling when cowering).
        {"figure_duck", 31,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.7f * Bump(t, 0.0f, 1.0f));
             for (Limb& a : p.arm) {
                 a.forward = 130.0f * Bump(t, 0.0f, 1.0f);
                 a.bend = 110.0f;
             }
             return p;
         }},
        {"figure_cower", 31,
         [](float t) {
             Pose p = Stand();
             p.Crouch(0.75f);
             p.Lean(15.0f);
             for (Limb& a : p.arm) {
                 a.forward = 140.0f + 4.0f * std::sin(6.0f * kTurn * t);
                 a.bend = 120.0f;
                 a.out = -10.0f;
             }
             return p;
         }},
        // Laughing: the head thrown back, the shoulders shaking, a hand on the belly.
        {"figure_laugh", 31,
         [](float t) {
             Pose p = Stand();
             p.Lean(-12.0f + 3.0f * std::sin(4.0f * kTurn * t));
             p.head.pitch = -20.0f;
             p.arm[kLeft] = Limb{40.0f, -20.0f, 0.0f, 100.0f, 0.0f};
             return p;
         }},
        // Held up by the throat: the hands clutching at the holder's arm, the legs kicking; flying through
        // the air when thrown, the limbs flailing; landing on the back.
        {"figure_grabbed", 31,
         [](float t) {
             Pose p = Stand();
             for (int s = 0; s < 2; ++s) {
                 p.arm[s] = Limb{70.0f, -15.0f, 0.0f, 120.0f, 0.0f};
                 p.leg[s].forward = 15.0f * std::sin(2.0f * kTurn * (t + 0.5f * float(s)));
                 p.leg[s].bend = 20.0f + 15.0f * std::sin(2.0f * kTurn * (t + 0.25f * float(s)));
                 p.leg[s].tip = 40.0f;
             }
             p.head.pitch = -15.0f;
             return p;
         }},
        {"figure_thrown", 31,
         [](float t) {
             Pose p = Stand();
             p.base.pitch = -40.0f;
             for (int s = 0; s < 2; ++s) {
                 p.arm[s].out = 60.0f + 30.0f * std::sin(2.0f * kTurn * (t + 0.5f * float(s)));
                 p.arm[s].forward = 40.0f;
                 p.leg[s].forward = 30.0f + 20.0f * std::sin(2.0f * kTurn * (t + 0.5f * float(s)));
                 p.leg[s].bend = 40.0f;
             }
             return p;
         }},
        {"figure_landback", 16, [](float t) { return Blend(Fall(0.6f, false), Lying(false), Ease(t, 0.0f, 0.6f)); }},
        // Opening a door: a hand pushing it ahead, or pulling it back, with a step.
        {"figure_pushdoor", 31,
         [](float t) {
             Pose p = Stride(0.25f * t, kWalk);
             p.arm[kRight] = Limb{80.0f * Bump(t, 0.0f, 1.0f), 0.0f, 0.0f, 20.0f, 0.0f};
             p.Lean(8.0f * Bump(t, 0.0f, 1.0f));
             return p;
         }},
        {"figure_pulldoor", 31,
         [](float t) {
             Pose p = Stride(0.25f * t, kWalk);
             const float pull = Bump(t, 0.0f, 1.0f);
             p.arm[kRight] = Limb{70.0f * pull, 15.0f, 0.0f, 20.0f + 70.0f * Ease(t, 0.3f, 0.8f), 0.0f};
             p.Lean(-8.0f * pull);
             return p;
         }},
        // Dying: toppling over backwards; down to the knees and forward onto the face; writhing on the back
        // and twitching on the front, for those struck down lying; collapsing from a crawl. Each ends
        // still on the floor.
        {"figure_deathtopple", 31,
         [](float t) {
             Pose p = Fall(t, false);
             p.head.yaw = -50.0f * Ease(t, 0.7f, 1.0f);
             return p;
         }},
        {"figure_deathknees", 46,
         [](float t) {
             Pose knees = Stand();
             knees.Crouch(0.9f);
             knees.Topple(-20.0f);
             knees.Lean(20.0f);
             for (Limb& a : knees.arm)
                 a.forward = 20.0f;
             if (t < 0.45f)
                 return Blend(Stand(), knees, Ease(t, 0.0f, 0.35f));
             Pose down = Lying(true);
             return Blend(knees, down, Ease(t, 0.45f, 0.9f) * Ease(t, 0.45f, 0.9f));
         }},
        {"figure_deathwrithe", 46,
         [](float t) {
             Pose p = Lying(false);
             const float fade = 1.0f - Ease(t, 0.5f, 1.0f);
             for (int s = 0; s < 2; ++s) {
                 p.leg[s].forward = fade * (30.0f + 25.0f * std::sin(2.0f * kTurn * (t + 0.5f * float(s))));
                 p.leg[s].bend = fade * (50.0f + 30.0f * std::sin(2.0f * kTurn * (t + 0.25f * float(s))));
                 p.arm[s].forward = fade * 60.0f;
                 p.arm[s].bend = 20.0f + fade * 80.0f;
             }
             p.head.roll = fade * 20.0f * std::sin(2.0f * kTurn * t);
             return p;
         }},
        {"figure_deathtwitch", 46,
         [](float t) {
             Pose p = Lying(true);
             const float fade = 1.0f - Ease(t, 0.5f, 1.0f);
             p.chest.pitch -= fade * 12.0f * std::max(0.0f, std::sin(3.0f * kTurn * t));
             p.leg[kRight].bend = fade * 30.0f * std::max(0.0f, std::sin(3.0f * kTurn * t + 1.0f));
             return p;
         }},
        {"figure_deathcrawl", 31,
         [](float t) {
             Pose p = Lying(true);
             p.neck.pitch = -30.0f * (1.0f - Ease(t, 0.2f, 0.8f));
             p.head.yaw = 60.0f * Ease(t, 0.2f, 0.8f);
             return p;
         }},
        // With a weapon: taking it up from the floor (the hand there at 0.15 s, where the weapons' scripts
        // link it), drawing it from the back and putting it away there (the hand at the back at 0.15 s),
        // holding it ready.
        {"figure_pickup", 16, [](float t) { return Stoop(t, 0.3f); }},
        {"figure_draw", 16, [](float t) { return Draw(t, 0.3f); }},
        {"figure_sheathe", 16, [](float t) { return Draw(1.0f - t, 0.7f); }},
        {"figure_swordready", 61, [](float t) { return Ready(t); }},
        // The crossbow held ready, aimed, loosed (the bolt leaves 0.1 s in) and reloaded: the string drawn
        // back twice by the left hand.
        {"figure_crossbowhold", 61,
         [](float t) {
             Pose p = Stand(t);
             p.arm[kRight] = Limb{30.0f, 0.0f, 0.0f, 45.0f, 0.0f};
             p.Aim(kRight, 0.0f);
             p.arm[kLeft] = Limb{35.0f, -20.0f, 0.0f, 50.0f, 0.0f};
             return p;
         }},
        {"figure_crossbowaim", 31, [](float t) { return CrossbowAim(0.03f * std::sin(kTurn * t)); }},
        {"figure_crossbowfire", 16, [](float t) { return CrossbowAim(Bump(t, 0.15f, 0.7f)); }},
        {"figure_crossbowreload", 31,
         [](float t) {
             Pose p = Stand();
             p.arm[kRight] = Limb{25.0f, 0.0f, 0.0f, 50.0f, 0.0f};
             p.Aim(kRight, -20.0f);
             const float pull = std::max(0.0f, std::sin(2.0f * kTurn * t));
             p.arm[kLeft] = Limb{55.0f - 35.0f * pull, -20.0f, 0.0f, 60.0f + 50.0f * pull, 0.0f};
             p.Lean(10.0f);
             return p;
         }},
        // The bow: held drawn and aimed, loosed (the arrow leaves 0.2 s in) and reloaded, the left hand
        // reaching back to the quiver over the shoulder and nocking the arrow.
        {"figure_bowready", 61,
         [](float t) {
             Pose p = BowDraw(0.9f);
             p.chest.pitch -= 1.0f * std::sin(kTurn * t);
             return p;
         }},
        {"figure_bowshot", 16, [](float t) { return BowDraw(0.9f * (1.0f - Ease(t, 0.35f, 0.45f)) + 0.3f * Ease(t, 0.6f, 1.0f)); }},
        {"figure_bowreload", 31,
         [](float t) {
             Pose quiver = BowDraw(0.0f);
             quiver.arm[kLeft] = Limb{160.0f, 25.0f, 0.0f, 110.0f, 0.0f};
             if (t < 0.4f)
                 return Blend(BowDraw(0.3f), quiver, Ease(t, 0.0f, 0.4f));
             return Blend(quiver, BowDraw(0.9f), Ease(t, 0.45f, 1.0f));
         }},
    };
}

// The sheath's turn: a weapon put away at the back hangs there pointing down and to the right, across the
// back, its grip by the left shoulder.
constexpr Turn kSheath = {0.0f, 60.0f, -90.0f};

// The channels of a figure's reel: the root's travel, the base's turn and drop, every joint's turn.
std::vector<Track> PoseTracks(const PoseAt& pose)
{
    std::vector<Track> tracks = {
        {kRoot, kTranslation, 0, [pose](float t) { return pose(t).travel; }},
        {kRoot, kTranslation, 1, [pose](float t) { return pose(t).side; }},
        {kRoot, kTranslation, 2, [pose](float t) { return pose(t).rise; }},
        {kBase, kTranslation, 0, [](float) { return 0.0f; }},
        {kBase, kTranslation, 1, [](float) { return 0.0f; }},
        {kBase, kTranslation, 2, [pose](float t) { return -pose(t).drop; }},
    };
    auto turn = [&](uint16_t joint, std::function<Turn(const Pose&)> of) {
        tracks.push_back({joint, kRotation, 0, [pose, of](float t) { return of(pose(t)).roll; }});
        tracks.push_back({joint, kRotation, 1, [pose, of](float t) { return of(pose(t)).pitch; }});
        tracks.push_back({joint, kRotation, 2, [pose, of](float t) { return of(pose(t)).yaw; }});
    };
    turn(kBase, [](const Pose& p) { return p.base; });
    turn(kPelvis, [](const Pose& p) { return p.pelvis; });
    turn(kWaist, [](const Pose& p) { return p.waist; });
    turn(kChest, [](const Pose& p) { return p.chest; });
    turn(kNeck, [](const Pose& p) { return p.neck; });
    turn(kHead, [](const Pose& p) { return p.head; });
    turn(kBack, [](const Pose&) { return kSheath; });
    // A limb's joints: the hip or shoulder turns the whole limb (its roll and yaw mirrored on the right, so
    // that out and twist mean the same on both sides), the knee or elbow and the ankle or wrist bend it.
    struct LimbJoints {
        uint16_t top, middle, end;
        int side;
        bool arm;
    };
    const LimbJoints limbs[] = {
        {kLeftThigh, kLeftShin, kLeftFoot, kLeft, false},
        {kRightThigh, kRightShin, kRightFoot, kRight, false},
        {kLeftUpperArm, kLeftForearm, kLeftHand, kLeft, true},
        {kRightUpperArm, kRightForearm, kRightHand, kRight, true},
    };
    for (const LimbJoints& j : limbs) {
        const float mirror = j.side == kLeft ? 1.0f : -1.0f;
        auto limb = [side = j.side, arm = j.arm](const Pose& p) -> const Limb& {
            return arm ? p.arm[side] : p.leg[side];
        };
        turn(j.top, [limb, mirror](const Pose& p) {
            const Limb& l = limb(p);
            return Turn{mirror * l.out, -l.forward, mirror * l.twist};
        });
        // A knee bends the shin back, an elbow the forearm forward; toes point down, a hand bends up.
        const float bendSign = j.arm ? -1.0f : 1.0f;
        turn(j.middle, [limb, bendSign](const Pose& p) { return Turn{0.0f, bendSign * limb(p).bend, 0.0f}; });
        turn(j.end, [limb, bendSign](const Pose& p) { return Turn{0.0f, bendSign * limb(p).tip, 0.0f}; });
    }
    return tracks;
}

// The joint "fill" of the HUD's bars and of the front end's scene pieces, under their root.
constexpr uint16_t kFill = 1;

// A HUD bar's fill, from empty to full over one second: the joint "fill", standing at its pivot, the bar's
// bottom, grows from no height to its model's. The bars show a fill level by posing the reel at that
// fraction of its length.
std::vector<Track> BarFill()
{
    std::vector<Track> tracks;
    for (uint16_t bone = kRoot; bone <= kFill; ++bone) {
        for (uint8_t type = 0; type < 3; ++type) {
            tracks.push_back({bone, kTranslation, type, [](float) { return 0.0f; }});
            tracks.push_back({bone, kRotation, type, [](float) { return 0.0f; }});
            const bool height = bone == kFill && type == 1;
            tracks.push_back({bone, kScale, type, [height](float p) { return height ? p : 1.0f; }});
        }
    }
    return tracks;
}

// A loop of a front-end scene piece, a model of one joint "fill" under its root: the joint moved by the
// channels given, each a whole number of cycles over the loop so that its end meets its start, every other
// channel at rest (the joint at its pivot, unturned, at its size).
std::vector<Track> SceneLoop(const std::vector<Track>& moves)
{
    std::vector<Track> tracks;
    for (uint16_t bone = kRoot; bone <= kFill; ++bone) {
        for (uint8_t field : {kTranslation, kRotation, kScale}) {
            for (uint8_t type = 0; type < 3; ++type) {
                const auto moved = std::find_if(moves.begin(), moves.end(), [&](const Track& move) {
                    return move.bone == bone && move.field == field && move.type == type;
                });
                const float rest = field == kScale ? 1.0f : 0.0f;
                tracks.push_back(moved != moves.end() ? *moved
                                                      : Track{bone, field, type, [rest](float) { return rest; }});
            }
        }
    }
    return tracks;
}

float Cycles(float phase, float cycles, float offset = 0.0f)
{
    return std::sin(kTurn * (cycles * phase + offset));
}

// The fire at the gate, one second: its flame stretches and narrows about its foot, its pivot, in
// unrelated rhythms.
std::vector<Track> FireFlicker()
{
    return SceneLoop({{kFill, kScale, 0, [](float p) { return 1.0f + 0.08f * Cycles(p, 2) + 0.05f * Cycles(p, 5, 0.3f); }},
                      {kFill, kScale, 1, [](float p) { return 1.0f + 0.12f * Cycles(p, 3, 0.1f) + 0.06f * Cycles(p, 7); }}});
}

// The night sky, eight seconds: it drifts five of the UI's pixels to either side and back.
std::vector<Track> SkyDrift()
{
    return SceneLoop({{kFill, kTranslation, 0, [](float p) { return 5.0f * Cycles(p, 1); }}});
}

// The sky in the water, three seconds: the water's face heaves, its reflection stretching a little down
// from the horizon and back.
std::vector<Track> WaterShimmer()
{
    return SceneLoop({{kFill, kScale, 1, [](float p) { return 1.0f + 0.02f * Cycles(p, 1); }}});
}

// A weapon's own reel, still: the weapons play it while they lie or are held, so that no channel of a
// figure's reel turns their joints, whose ids the figures' joints share.
std::vector<Track> WeaponStill()
{
    std::vector<Track> tracks;
    for (uint8_t type = 0; type < 3; ++type) {
        tracks.push_back({kRoot, kTranslation, type, [](float) { return 0.0f; }});
        tracks.push_back({kRoot, kRotation, type, [](float) { return 0.0f; }});
    }
    return tracks;
}

// The player's bone cameras: animation nodes 0x1000 | index, a position (field 7, units) and a turn (field 8,
// degrees, as the joints' turns) beside the player, that every one of its reels carries, so that the player
// has them from the start whatever it plays. A camera looks along its x. The camera script's sets name them
// by index: 0 stands to the player's left and 1 to its right, a little ahead at head height, each looking
// across at the player and at what it feeds on or strikes before it.
struct BoneCameraNode {
    uint16_t index;
    float x, y, z;
    Turn turn;
};

constexpr uint16_t kCameraNode = 0x1000;
constexpr uint8_t kCameraPosition = 7;
constexpr uint8_t kCameraTurn = 8;
constexpr BoneCameraNode kPlayerBoneCameras[] = {
    {0, 24.0f, 100.0f, 60.0f, {0.0f, 0.0f, -90.0f}},
    {1, 24.0f, -100.0f, 60.0f, {0.0f, 0.0f, 90.0f}},
};

std::vector<Track> PlayerBoneCameras()
{
    std::vector<Track> tracks;
    for (const BoneCameraNode& node : kPlayerBoneCameras) {
        const uint16_t id = kCameraNode | node.index;
        const float position[3] = {node.x, node.y, node.z};
        const float turn[3] = {node.turn.roll, node.turn.pitch, node.turn.yaw};
        for (uint8_t axis = 0; axis < 3; ++axis) {
            tracks.push_back({id, kCameraPosition, axis, [value = position[axis]](float) { return value; }});
            tracks.push_back({id, kCameraTurn, axis, [value = turn[axis]](float) { return value; }});
        }
    }
    return tracks;
}

// ---------------------------------------------------------------------------------------------------------
// Writing.

vyk::RefCountPtr<vyk::AnimReelChunk> SourceChunk(std::vector<Track> tracks, int frames)
{
    std::sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
        return vyk::ChannelIndexEntry::MakeKey(a.bone, a.field, a.type) <
               vyk::ChannelIndexEntry::MakeKey(b.bone, b.field, b.type);
    });
    vyk::RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
    chunk->nFrames = frames;
    for (const Track& track : tracks) {
        vyk::AnimChannelChunk record;
        record.deltaTime = 1.0f / kFrameRate;
        record.sampleCount = frames;
        record.data = vyk::Array<uint8_t>(frames * 4, 0, vyk::AllocKind::AnimReel);
        for (int frame = 0; frame < frames; ++frame) {
            float sample = track.value(float(frame) / float(frames - 1));
            std::memcpy(record.data.begin() + frame * 4, &sample, 4);
        }
        chunk->channels.Add(std::move(record));
        chunk->associations.Add({track.bone, track.field, track.type, 0});
    }
    return chunk;
}

// Writes the reels, or with check compares them with the committed files.
class ReelWriter {
public:
    ReelWriter(std::string repository, bool check) : m_repository(std::move(repository)), m_check(check) {}

    // <repository>/data/resources/animations/<name>/<name>.anc, labels given in seconds.
    void Reel(const char* name, std::vector<Track> tracks, int frames = kFrames,
              const std::vector<std::pair<const char*, float>>& labels = {})
    {
        vyk::RefCountPtr<vyk::AnimReelChunk> source = SourceChunk(std::move(tracks), frames);
        for (const auto& [label, seconds] : labels)
            source->labels[vyk::Symbol::FromText(label)] = seconds;
        const std::string folder = m_repository + "/data/resources/animations/" + name;
        const std::string path = folder + "/" + name + ".anc";
        vyk::RefCountPtr<vyk::AnimReel> reel(new vyk::AnimReel(*source, vyk::Symbol::FromText(name), nullptr));
        vyk::RefCountPtr<vyk::AnimReelChunk> packed = vyk::AnimReelChunk::FromReel(*reel);
        vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 4096, vyk::AllocKind::VykAnim);
        if (!packed || !packed->WriteFile(bytes)) {
            std::fprintf(stderr, "reelgen: could not make the reel '%s'\n", name);
            m_failed = true;
            return;
        }
        const vyk::DataBuffer written = bytes.Written();
        const std::string data(reinterpret_cast<const char*>(written.Data()), written.Size());
        if (m_check) {
            std::ifstream in(path, std::ios::binary);
            const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (committed != data) {
                std::fprintf(stderr, "reelgen: '%s' is not what it writes; run reelgen\n", path.c_str());
                m_failed = true;
            }
            return;
        }
        std::filesystem::create_directories(folder);
        std::ofstream file(path, std::ios::binary);
        if (!file || !file.write(data.data(), std::streamsize(data.size())) || !file.flush()) {
            std::fprintf(stderr, "reelgen: could not write '%s'\n", path.c_str());
            m_failed = true;
            return;
        }
        std::printf("reelgen: wrote '%s': %d channels, %d frames\n", path.c_str(), reel->GetChannelCount(),
                    reel->GetFrameCount());
    }

    void Figure(const FigureReel& reel, const std::vector<Track>& extra = {})
    {
        std::vector<Track> tracks = PoseTracks(reel.pose);
        tracks.insert(tracks.end(), extra.begin(), extra.end());
        Reel(reel.name, std::move(tracks), reel.frames);
    }

    bool Failed() const { return m_failed; }

private:
    std::string m_repository;
    bool m_check;
    bool m_failed = false;
};

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: reelgen [--check] <repository folder>\n");
        return 2;
    }
    vyk::SymbolManager::Create();
    ReelWriter writer(argv[check ? 2 : 1], check);
    writer.Reel("box_walk", BoxWalk(), kFrames, {{"footfall_left", 0.25f}, {"footfall_right", 0.75f}});
    for (const FigureReel& reel : PlayerReels())
        writer.Figure(reel, PlayerBoneCameras());
    for (const FigureReel& reel : FigureReels())
        writer.Figure(reel);
    writer.Reel("weapon_still", WeaponStill());
    writer.Reel("hud_bar_fill", BarFill());
    writer.Reel("frontend_fire_flicker", FireFlicker());
    writer.Reel("frontend_sky_drift", SkyDrift(), 8 * int(kFrameRate) + 1);
    writer.Reel("frontend_water_shimmer", WaterShimmer(), 3 * int(kFrameRate) + 1);
    return writer.Failed() ? 1 : 0;
}
