// Writes the reels that the game makes rather than exports: the box creature's walk, a loop of one
// second (31 frames, the last equal to the first), and the player's reels, simple poses of the same
// skeleton whose root channel carries the player's ground motion in game units. The skeleton is the box creature's: a root, a body
// box, a head box, two leg boxes and two arm boxes, bone ids 0 to 6. Rotations are authored in degrees,
// as exporters write them; the reel is compressed as the game compresses reels at load and written in
// the packed form, so that the game loads it as it is.
//
//   reelgen <repository folder>   writes <folder>/data/resources/animations/<name>/<name>.anc, where
//                                 the game looks for the reel <name>: box_walk, the crypt guard's
//                                 box_swing, the malrek_ reels, hud_bar_fill and the front end's
//                                 scene's frontend_fire_flicker, frontend_sky_drift and
//                                 frontend_water_shimmer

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
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 31;
constexpr float kFrameRate = 30.0f;
constexpr float kTurn = 6.2831853f;
// The walk is laid out for a creature two and a bit design units tall; the box creature's model is this
// many times larger, at the size of the game's units (about an inch), and so are the walk's translations.
constexpr float kSize = 32.0f;

enum Bone : uint16_t { kRoot, kBody, kHead, kLeftLeg, kRightLeg, kLeftArm, kRightArm };
enum Field : uint8_t { kRotation = 0, kTranslation = 1, kScale = 2 };

struct Track {
    uint16_t bone;
    uint8_t field;
    uint8_t type;
    // Value at a phase of the cycle in [0, 1].
    std::function<float(float)> value;
};

float Swing(float phase, float degrees, float offset = 0.0f)
{
    return degrees * std::sin(kTurn * (phase + offset));
}

// The walk, with z up and the creature facing +x: legs swing 30 degrees about y in opposite phase, arms
// against their legs, the body bobs along z twice per cycle and sways, the head counters the sway.
// Translations are laid out in design units and written kSize times larger; like the model's joint pivots,
// they are points of the model's own space: a joint whose translation equals its pivot stays where the
// model puts it, so the body's and the head's translations are their pivots (body (0, 0, 1), head
// (0, 0, 1.6), before scaling) and the root stays at the origin.
std::vector<Track> Walk()
{
    std::vector<Track> tracks = {
        {kRoot, kTranslation, 0, [](float) { return 0.0f; }},
        {kRoot, kTranslation, 1, [](float) { return 0.0f; }},
        {kRoot, kTranslation, 2, [](float) { return 0.0f; }},
        {kBody, kRotation, 0, [](float p) { return Swing(p, 3.0f, 0.25f); }},
        {kBody, kRotation, 2, [](float p) { return Swing(p, 6.0f); }},
        {kBody, kTranslation, 2, [](float p) { return 1.0f + 0.03f * std::cos(2.0f * kTurn * p); }},
        {kHead, kRotation, 2, [](float p) { return Swing(p, -4.0f); }},
        {kHead, kTranslation, 2, [](float) { return 1.6f; }},
        {kLeftLeg, kRotation, 1, [](float p) { return Swing(p, 30.0f); }},
        {kLeftLeg, kTranslation, 1, [](float) { return 0.15f; }},
        {kLeftLeg, kTranslation, 2, [](float) { return 0.4f; }},
        {kRightLeg, kRotation, 1, [](float p) { return Swing(p, 30.0f, 0.5f); }},
        {kRightLeg, kTranslation, 1, [](float) { return -0.15f; }},
        {kRightLeg, kTranslation, 2, [](float) { return 0.4f; }},
        {kLeftArm, kRotation, 1, [](float p) { return Swing(p, 25.0f, 0.5f); }},
        {kLeftArm, kRotation, 0, [](float) { return 8.0f; }},
        {kLeftArm, kTranslation, 1, [](float) { return 0.55f; }},
        {kLeftArm, kTranslation, 2, [](float) { return 1.5f; }},
        {kRightArm, kRotation, 1, [](float p) { return Swing(p, 25.0f); }},
        {kRightArm, kRotation, 0, [](float) { return -8.0f; }},
        {kRightArm, kTranslation, 1, [](float) { return -0.55f; }},
        {kRightArm, kTranslation, 2, [](float) { return 1.5f; }},
    };
    for (Track& track : tracks) {
        if (track.field == kTranslation)
            track.value = [design = std::move(track.value)](float p) { return kSize * design(p); };
    }
    for (uint16_t bone = kRoot; bone <= kRightArm; ++bone) {
        for (uint8_t type = 0; type < 3; ++type)
            tracks.push_back({bone, kScale, type, [](float) { return 1.0f; }});
    }
    return tracks;
}

// The player's reels. A pose gives, at a phase of the reel in [0, 1], the root's travel along x (the
// creature's forward) in game units and the joints' rotations in degrees; a joint's translation is left
// out, so that it stays at its model's pivot at whatever size the model is made. The box creature shows
// the body and the head; the legs and arms are written for a skeleton that has them.
struct Pose {
    float travel = 0.0f;
    // The root's travel to the left (+y) and up (+z).
    float side = 0.0f;
    float rise = 0.0f;
    // Roll (about x, the lean to a side), pitch (about y, positive leans forward) and yaw.
    float body[3] = {};
    float head[3] = {};
    // Pitch of each leg; roll and pitch of each arm (roll lifts the arm out to the side).
    float leftLeg = 0.0f;
    float rightLeg = 0.0f;
    float leftArm[2] = {};
    float rightArm[2] = {};
};

using PoseAt = Pose (*)(float phase);

struct PlayerReel {
    const char* name;
    int frames;
    PoseAt pose;
};

// Seconds a reel of this many frames lasts.
constexpr float Seconds(int frames)
{
    return float(frames - 1) / kFrameRate;
}

// A stride of the given length (seconds) and ground speed (units a second, negative backwards): legs and
// arms swing in opposite phase, the body bobs its pitch twice a stride.
Pose Stride(float phase, float seconds, float speed, float legSwing, float lean)
{
    Pose p;
    p.travel = speed * seconds * phase;
    p.body[1] = lean + 2.0f * std::sin(2.0f * kTurn * phase);
    p.body[2] = Swing(phase, 0.2f * legSwing);
    p.head[1] = -0.5f * lean;
    p.leftLeg = Swing(phase, legSwing);
    p.rightLeg = Swing(phase, legSwing, 0.5f);
    p.leftArm[0] = 8.0f;
    p.leftArm[1] = Swing(phase, 0.8f * legSwing, 0.5f);
    p.rightArm[0] = -8.0f;
    p.rightArm[1] = Swing(phase, 0.8f * legSwing);
    return p;
}

// A smooth step from 0 to 1 over [from, to] of the phase.
float Ease(float phase, float from, float to)
{
    const float t = std::clamp((phase - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A crouch of the given depth (0 standing, 1 deepest): the body pitches forward, the head keeps looking
// ahead and the legs bend.
Pose Crouch(float depth)
{
    Pose p;
    p.body[1] = 25.0f * depth;
    p.head[1] = -20.0f * depth;
    p.leftLeg = -35.0f * depth;
    p.rightLeg = -35.0f * depth;
    p.leftArm[1] = 20.0f * depth;
    p.rightArm[1] = 20.0f * depth;
    return p;
}

// Arms raised out to the sides by the given angle, the body pitched.
Pose ArmsOut(float arms, float pitch)
{
    Pose p;
    p.body[1] = pitch;
    p.head[1] = -0.6f * pitch;
    p.leftArm[0] = arms;
    p.rightArm[0] = -arms;
    return p;
}

constexpr int kReadyFrames = 61;
constexpr int kRunFrames = 21;
constexpr int kJogFrames = 31;
constexpr int kWalkBackFrames = 31;
// Ground speeds at playback rate 1, in units a second.
constexpr float kRunSpeed = 250.0f;
constexpr float kJogSpeed = 93.75f;
constexpr float kWalkBackSpeed = -100.0f;

const PlayerReel kPlayerReels[] = {
    // Standing: a slow breath.
    {"malrek_ready", kReadyFrames,
     [](float t) {
         Pose p;
         p.body[1] = 1.5f * std::sin(kTurn * t);
         p.head[1] = -1.0f * std::sin(kTurn * t);
         p.leftArm[0] = 6.0f;
         p.rightArm[0] = -6.0f;
         return p;
     }},
    {"malrek_run", kRunFrames, [](float t) { return Stride(t, Seconds(kRunFrames), kRunSpeed, 45.0f, 12.0f); }},
    {"malrek_jog", kJogFrames, [](float t) { return Stride(t, Seconds(kJogFrames), kJogSpeed, 25.0f, 4.0f); }},
    // Backwards: the legs swing the other way round, the body leans back a little.
    {"malrek_walkback", kWalkBackFrames,
     [](float t) {
         Pose p = Stride(1.0f - t, Seconds(kWalkBackFrames), 0.0f, 20.0f, -5.0f);
         p.travel = kWalkBackSpeed * Seconds(kWalkBackFrames) * t;
         return p;
     }},
    // The take-off: down into a crouch and up onto the toes.
    {"malrek_takeoff", 7, [](float t) { return Crouch(0.6f * std::sin(0.5f * kTurn * t) - 0.3f * t); }},
    // Rising: legs tucked, arms swinging up.
    {"malrek_rise", 16,
     [](float t) {
         Pose p = ArmsOut(30.0f, -5.0f);
         p.leftLeg = p.rightLeg = -30.0f + 5.0f * std::sin(kTurn * t);
         return p;
     }},
    // Falling: arms up, legs hanging, a slow wave.
    {"malrek_fall", 16,
     [](float t) {
         Pose p = ArmsOut(60.0f + 10.0f * std::sin(kTurn * t), 5.0f);
         p.leftLeg = 10.0f;
         p.rightLeg = -10.0f;
         return p;
     }},
    // Gliding: arms straight out, the body pitched well forward.
    {"malrek_glide", 31,
     [](float t) {
         Pose p = ArmsOut(85.0f + 4.0f * std::sin(kTurn * t), 40.0f);
         p.body[0] = 3.0f * std::sin(kTurn * t);
         return p;
     }},
    // Sliding: leaning back against the slope, one arm out for balance.
    {"malrek_slide", 31,
     [](float t) {
         Pose p = ArmsOut(40.0f, -15.0f);
         p.body[0] = 4.0f * std::sin(kTurn * t);
         p.leftLeg = 20.0f;
         p.rightLeg = -10.0f;
         return p;
     }},
    // Landing standing: a crouch that rises again.
    {"malrek_land", 10, [](float t) { return Crouch(std::sin(0.5f * kTurn * t) * (1.0f - 0.2f * t)); }},
    // Landing on the run: a shallower crouch, over sooner.
    {"malrek_runland", 7, [](float t) { return Crouch(0.5f * std::sin(0.5f * kTurn * t)); }},
    // Falling over to lie face down, and on the back.
    {"malrek_lyingfront", 19,
     [](float t) {
         Pose p = Crouch(0.5f * Ease(t, 0.0f, 0.4f) * (1.0f - Ease(t, 0.5f, 1.0f)));
         p.body[1] += 90.0f * Ease(t, 0.2f, 1.0f);
         return p;
     }},
    {"malrek_lyingback", 19,
     [](float t) {
         Pose p = Crouch(0.5f * Ease(t, 0.0f, 0.4f) * (1.0f - Ease(t, 0.5f, 1.0f)));
         p.body[1] -= 90.0f * Ease(t, 0.2f, 1.0f);
         return p;
     }},
    // Dying: the knees give, the body slumps forward and rolls onto its side.
    {"malrek_death", 31,
     [](float t) {
         Pose p = Crouch(Ease(t, 0.0f, 0.5f));
         p.body[1] += 60.0f * Ease(t, 0.3f, 1.0f);
         p.body[0] = 30.0f * Ease(t, 0.5f, 1.0f);
         p.head[0] = 25.0f * Ease(t, 0.4f, 1.0f);
         return p;
     }},
    // Leaving stealth: up from a low crouch.
    {"malrek_stealthexit", 10, [](float t) { return Crouch(0.8f * (1.0f - Ease(t, 0.0f, 1.0f))); }},
    // A blow from the front: the body snaps back and recovers where it stands.
    {"malrek_stagger", 15,
     [](float t) { return ArmsOut(25.0f * std::sin(0.5f * kTurn * t), -20.0f * std::sin(0.5f * kTurn * t)); }},
    // A blow from behind: the body pitches forward and recovers.
    {"malrek_staggerback", 15,
     [](float t) {
         Pose p = Crouch(0.4f * std::sin(0.5f * kTurn * t));
         p.body[1] += 15.0f * std::sin(0.5f * kTurn * t);
         return p;
     }},
    // Lying on the ground, face down and face up, breathing, for a little over a second.
    {"malrek_lying", 40,
     [](float t) {
         Pose p;
         p.body[1] = 90.0f + 1.5f * std::sin(kTurn * t);
         p.leftArm[0] = 30.0f;
         p.rightArm[0] = -30.0f;
         return p;
     }},
    {"malrek_lyingup", 40,
     [](float t) {
         Pose p;
         p.body[1] = -90.0f + 1.5f * std::sin(kTurn * t);
         p.leftArm[0] = 30.0f;
         p.rightArm[0] = -30.0f;
         return p;
     }},
    // Getting up: from lying through a crouch to standing, slowly or at once.
    {"malrek_getup", 25,
     [](float t) {
         Pose p = Crouch(Ease(t, 0.2f, 0.6f) * (1.0f - Ease(t, 0.6f, 1.0f)));
         p.body[1] += 90.0f * (1.0f - Ease(t, 0.0f, 0.6f));
         return p;
     }},
    {"malrek_quickgetup", 10,
     [](float t) {
         Pose p = Crouch(0.6f * std::sin(0.5f * kTurn * t));
         p.body[1] += 90.0f * (1.0f - Ease(t, 0.0f, 0.5f));
         return p;
     }},
    // Drowning: arms thrashing above the head.
    {"malrek_drown", 31,
     [](float t) {
         Pose p = ArmsOut(120.0f + 30.0f * std::sin(2.0f * kTurn * t), 10.0f);
         p.head[1] = -30.0f;
         return p;
     }},
};

// Climbing and hanging: arms raised above the head, the body close to what is climbed.
Pose Reach(float arms)
{
    Pose p = ArmsOut(arms, 5.0f);
    p.head[1] = -10.0f;
    return p;
}

// One rung (32 units) a cycle, up or down, the arms taking turns.
Pose ClimbRung(float phase, float direction)
{
    Pose p = Reach(150.0f + Swing(phase, 15.0f));
    p.rise = direction * 32.0f * phase;
    p.leftLeg = Swing(phase, 30.0f);
    p.rightLeg = Swing(phase, 30.0f, 0.5f);
    return p;
}

// Pressed against a wall, shuffling sideways (direction 1 to the left, -1 to the right) at 60 units a
// second, or leaning out past its end to that side.
Pose Shuffle(float phase, float direction)
{
    Pose p = ArmsOut(20.0f, -5.0f);
    p.side = direction * 60.0f * Seconds(31) * phase;
    p.leftLeg = Swing(phase, 10.0f);
    p.rightLeg = Swing(phase, 10.0f, 0.5f);
    return p;
}

Pose LeanOut(float phase, float direction)
{
    Pose p = ArmsOut(20.0f, -5.0f);
    p.body[0] = -direction * 20.0f * Ease(phase, 0.0f, 1.0f);
    p.head[0] = -direction * 10.0f * Ease(phase, 0.0f, 1.0f);
    return p;
}

const PlayerReel kClimbReels[] = {
    {"malrek_climbhold", 31, [](float t) { return Reach(150.0f + 3.0f * std::sin(kTurn * t)); }},
    {"malrek_climbup", 16, [](float t) { return ClimbRung(t, 1.0f); }},
    {"malrek_climbdown", 16, [](float t) { return ClimbRung(t, -1.0f); }},
    // Off the top of a ladder: up past its top first, then forward over it.
    {"malrek_climboff", 16,
     [](float t) {
         Pose p = Reach(150.0f * (1.0f - Ease(t, 0.5f, 1.0f)));
         p.rise = 48.0f * Ease(t, 0.0f, 0.6f);
         p.travel = 24.0f * Ease(t, 0.5f, 1.0f);
         return p;
     }},
    // Off the bottom: a step back from the ladder.
    {"malrek_stepoff", 10,
     [](float t) {
         Pose p = Crouch(0.3f * std::sin(0.5f * kTurn * t));
         p.travel = -16.0f * t;
         return p;
     }},
    // Up from a hang onto the ledge: above its top first, then forward onto it.
    {"malrek_pullup", 19,
     [](float t) {
         Pose p = Reach(150.0f * (1.0f - Ease(t, 0.3f, 0.8f)));
         p.rise = 72.0f * Ease(t, 0.0f, 0.6f);
         p.travel = 40.0f * Ease(t, 0.5f, 1.0f);
         return p;
     }},
    {"malrek_hug", 10, [](float t) { return ArmsOut(20.0f * Ease(t, 0.0f, 1.0f), -5.0f * Ease(t, 0.0f, 1.0f)); }},
    {"malrek_hugstep", 10, [](float t) { return ArmsOut(20.0f * (1.0f - Ease(t, 0.0f, 1.0f)), 0.0f); }},
    {"malrek_shuffleplus", 31, [](float t) { return Shuffle(t, 1.0f); }},
    {"malrek_shuffleminus", 31, [](float t) { return Shuffle(t, -1.0f); }},
    {"malrek_leanplus", 10, [](float t) { return LeanOut(t, 1.0f); }},
    {"malrek_leanminus", 10, [](float t) { return LeanOut(t, -1.0f); }},
};

// The combat stance's side step (direction 1 to the left, -1 to the right) at 80 units a second, the legs
// crossing, the arms up before the body.
Pose SideStep(float phase, float direction)
{
    Pose p = ArmsOut(15.0f, 5.0f);
    p.side = direction * 80.0f * Seconds(31) * phase;
    p.leftLeg = Swing(phase, 15.0f);
    p.rightLeg = Swing(phase, 15.0f, 0.5f);
    p.leftArm[1] = p.rightArm[1] = 40.0f;
    return p;
}

// The dodge to a side: down into a crouch, 64 units across and up again.
Pose SideJump(float phase, float direction)
{
    Pose p = Crouch(0.5f * std::sin(0.5f * kTurn * phase));
    p.side = direction * 64.0f * Ease(phase, 0.1f, 0.8f);
    p.body[0] = -direction * 10.0f * std::sin(0.5f * kTurn * phase);
    return p;
}

// The guard: both arms raised before the face; the recoil of a blocked blow rocks the body back.
Pose Guard(float recoil)
{
    Pose p = ArmsOut(10.0f, 5.0f - 15.0f * recoil);
    p.leftArm[1] = p.rightArm[1] = 100.0f - 20.0f * recoil;
    p.head[1] = -5.0f;
    return p;
}

const PlayerReel kDefenceReels[] = {
    {"malrek_strafeleft", 31, [](float t) { return SideStep(t, 1.0f); }},
    {"malrek_straferight", 31, [](float t) { return SideStep(t, -1.0f); }},
    {"malrek_sidejumpleft", 13, [](float t) { return SideJump(t, 1.0f); }},
    {"malrek_sidejumpright", 13, [](float t) { return SideJump(t, -1.0f); }},
    {"malrek_guard", 31,
     [](float t) {
         Pose p = Guard(0.0f);
         p.body[1] += 1.0f * std::sin(kTurn * t);
         return p;
     }},
    {"malrek_guardrecoil", 10, [](float t) { return Guard(std::sin(0.5f * kTurn * t)); }},
};

// The channels of the reel: the root's translation and the joints' rotations.
std::vector<Track> PoseTracks(const PlayerReel& reel)
{
    const PoseAt pose = reel.pose;
    std::vector<Track> tracks = {
        {kRoot, kTranslation, 0, [pose](float t) { return pose(t).travel; }},
        {kRoot, kTranslation, 1, [pose](float t) { return pose(t).side; }},
        {kRoot, kTranslation, 2, [pose](float t) { return pose(t).rise; }},
        {kLeftLeg, kRotation, 1, [pose](float t) { return pose(t).leftLeg; }},
        {kRightLeg, kRotation, 1, [pose](float t) { return pose(t).rightLeg; }},
    };
    for (uint8_t axis = 0; axis < 3; ++axis) {
        tracks.push_back({kBody, kRotation, axis, [pose, axis](float t) { return pose(t).body[axis]; }});
        tracks.push_back({kHead, kRotation, axis, [pose, axis](float t) { return pose(t).head[axis]; }});
    }
    for (uint8_t axis = 0; axis < 2; ++axis) {
        tracks.push_back({kLeftArm, kRotation, axis, [pose, axis](float t) { return pose(t).leftArm[axis]; }});
        tracks.push_back({kRightArm, kRotation, axis, [pose, axis](float t) { return pose(t).rightArm[axis]; }});
    }
    return tracks;
}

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

// Writes <repository>/data/resources/animations/<name>/<name>.anc, labels given in seconds.
bool WriteReel(const std::string& repository, const char* name, std::vector<Track> tracks, int frames = kFrames,
               const std::vector<std::pair<const char*, float>>& labels = {})
{
    vyk::RefCountPtr<vyk::AnimReelChunk> source = SourceChunk(std::move(tracks), frames);
    for (const auto& [label, seconds] : labels)
        source->labels[vyk::Symbol::FromText(label)] = seconds;
    const std::string folder = repository + "/data/resources/animations/" + name;
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + ".anc";
    vyk::RefCountPtr<vyk::AnimReel> reel(new vyk::AnimReel(*source, vyk::Symbol::FromText(name), nullptr));
    vyk::RefCountPtr<vyk::AnimReelChunk> packed = vyk::AnimReelChunk::FromReel(*reel);
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 4096, vyk::AllocKind::VykAnim);
    FILE* file = packed && packed->WriteFile(bytes) ? std::fopen(path.c_str(), "wb") : nullptr;
    const vyk::DataBuffer written = bytes.Written();
    const bool wrote = file && std::fwrite(written.Data(), 1, written.Size(), file) == written.Size();
    if (file && std::fclose(file) != 0)
        return false;
    if (!wrote) {
        std::fprintf(stderr, "reelgen: could not write '%s'\n", path.c_str());
        return false;
    }
    std::printf("reelgen: wrote '%s': %d channels, %d frames\n", path.c_str(), reel->GetChannelCount(),
                reel->GetFrameCount());
    return true;
}

} // namespace

// A HUD bar's fill, from empty to full over one second: the joint "fill" (bone 1), standing at its pivot,
// the bar's bottom, grows from no height to its model's. The bars show a fill level by posing the reel at
// that fraction of its length.
std::vector<Track> BarFill()
{
    std::vector<Track> tracks;
    for (uint16_t bone = kRoot; bone <= kBody; ++bone) {
        for (uint8_t type = 0; type < 3; ++type) {
            tracks.push_back({bone, kTranslation, type, [](float) { return 0.0f; }});
            tracks.push_back({bone, kRotation, type, [](float) { return 0.0f; }});
            const bool height = bone == kBody && type == 1;
            tracks.push_back({bone, kScale, type, [height](float p) { return height ? p : 1.0f; }});
        }
    }
    return tracks;
}

// A loop of a front-end scene piece, a model of one joint "fill" (bone 1) under its root: the joint moved
// by the channels given, each a whole number of cycles over the loop so that its end meets its start,
// every other channel at rest (the joint at its pivot, unturned, at its size).
std::vector<Track> SceneLoop(const std::vector<Track>& moves)
{
    std::vector<Track> tracks;
    for (uint16_t bone = kRoot; bone <= kBody; ++bone) {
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
    return SceneLoop({{kBody, kScale, 0, [](float p) { return 1.0f + 0.08f * Cycles(p, 2) + 0.05f * Cycles(p, 5, 0.3f); }},
                      {kBody, kScale, 1, [](float p) { return 1.0f + 0.12f * Cycles(p, 3, 0.1f) + 0.06f * Cycles(p, 7); }}});
}

// The night sky, eight seconds: it drifts five of the UI's pixels to either side and back.
std::vector<Track> SkyDrift()
{
    return SceneLoop({{kBody, kTranslation, 0, [](float p) { return 5.0f * Cycles(p, 1); }}});
}

// The sky in the water, three seconds: the water's face heaves, its reflection stretching a little down
// from the horizon and back.
std::vector<Track> WaterShimmer()
{
    return SceneLoop({{kBody, kScale, 1, [](float p) { return 1.0f + 0.02f * Cycles(p, 1); }}});
}

// The crypt guard's sword swing, half a second standing in place: the right arm, raised high behind, comes
// down and across in front while the body turns into the blow and leans after it, the head keeping to the
// enemy.
constexpr int kSwingFrames = 16;
const PlayerReel kGuardSwing = {"box_swing", kSwingFrames, [](float t) {
                                    const float cut = Ease(t, 0.2f, 0.55f);
                                    Pose p;
                                    p.body[1] = 12.0f * cut;
                                    p.body[2] = -20.0f + 45.0f * cut;
                                    p.head[2] = 15.0f - 30.0f * cut;
                                    p.rightArm[0] = -20.0f;
                                    p.rightArm[1] = -150.0f + 210.0f * cut;
                                    p.leftArm[0] = 15.0f;
                                    p.leftArm[1] = 20.0f;
                                    return p;
                                }};

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reelgen <repository folder>\n");
        return 2;
    }
    vyk::SymbolManager::Create();
    const std::string repository = argv[1];
    bool wrote = WriteReel(repository, "box_walk", Walk(), kFrames, {{"footfall_left", 0.25f}, {"footfall_right", 0.75f}});
    for (const PlayerReel& reel : kPlayerReels)
        wrote = WriteReel(repository, reel.name, PoseTracks(reel), reel.frames) && wrote;
    for (const PlayerReel& reel : kClimbReels)
        wrote = WriteReel(repository, reel.name, PoseTracks(reel), reel.frames) && wrote;
    for (const PlayerReel& reel : kDefenceReels)
        wrote = WriteReel(repository, reel.name, PoseTracks(reel), reel.frames) && wrote;
    wrote = WriteReel(repository, kGuardSwing.name, PoseTracks(kGuardSwing), kGuardSwing.frames) && wrote;
    wrote = WriteReel(repository, "hud_bar_fill", BarFill()) && wrote;
    wrote = WriteReel(repository, "frontend_fire_flicker", FireFlicker()) && wrote;
    wrote = WriteReel(repository, "frontend_sky_drift", SkyDrift(), 8 * int(kFrameRate) + 1) && wrote;
    wrote = WriteReel(repository, "frontend_water_shimmer", WaterShimmer(), 3 * int(kFrameRate) + 1) && wrote;
    return wrote ? 0 : 1;
}
