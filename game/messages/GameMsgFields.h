#pragma once

#include "vykScene/collision/TargetTest.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
struct CheckpointID;
class SavedGameData;

// What a game message carries besides its identity, by game index: nothing unless a row below says so.
// Senders build messages on their stack, fill the fields and read the answers after the call.
template <int32_t kIndex>
struct GameMsgFields {};

// The game message class of an index, for the messages that embed another: named once the class exists.
template <int32_t kIndex>
struct GameMsgClass;
template <int32_t kIndex>
using GameMsgType = typename GameMsgClass<kIndex>::Type;

// A hit: its value, the attacker, where it came from (the attacker's weapon class; 8 from an animation,
// 0 from a script), the hit reaction it asks for (0; -3 from a player's combo), a word left 0 and the
// receiver's answer (0 not hit, 1 blocked, 2 to 4 its kinds of hit reaction).
template <>
struct GameMsgFields<0> {
    float hitValue = 0.0f;
    Creature* attacker = nullptr;
    int32_t source = 0;
    int32_t hitReact = 0;
    int32_t reserved = 0;
    int32_t answer = 0;
};

// A creature's state. Senders preset the state to 27, which no behaviour answers with, and the level to
// 0.5; a creature that makes itself conspicuous answers a level of 1.
template <>
struct GameMsgFields<1> {
    int32_t state = 27;
    int32_t second = 0;
    float level = 0.5f;
};

// Something creatures may notice: its source, its kind and how strongly it stands out.
template <>
struct GameMsgFields<3> {
    Creature* source = nullptr;
    int32_t second = 0;
    int32_t kind = 0;
    float intensity = 0.0f;
    int32_t last = 0;
};

// A creature's type.
template <>
struct GameMsgFields<4> {
    int32_t type = 0;
    int32_t second = 0;
};

// An attack as the attacker announces it. The codes are 1-based (type and location 1-6, block react 1-3,
// hit react 1-5); the attacker's behaviour fills the serial number, itself, its weapon and, when it knows
// its weapon bone, the matrix. The last flag copies the first.
template <>
struct GameMsgFields<8> {
    uint8_t flag = 1;
    int32_t attackType = 1;
    int32_t attackLocation = 4;
    int32_t serial = 0;
    int32_t blockReact = 1;
    int32_t hitReact = 1;
    Creature* attacker = nullptr;
    void* weapon = nullptr;
    float p0 = 0.0f;
    uint8_t matrixValid = 0;
    vyk::Matrix matrix;
    float p1 = 0.0f;
    int32_t p2 = 2;
    int32_t p3 = 3;
    int32_t p4 = 1;
    float p5 = -1.0f;
    uint8_t lastFlag = 1;
};

// The messages that embed another by value; copying one copies the embedded message's fields (its
// matrix as its kind says, its strings shared).
template <int32_t kIndex>
    requires(kIndex == 9)
struct GameMsgFields<kIndex> {
    GameMsgType<kIndex - 1> attack;
};
template <int32_t kIndex>
    requires(kIndex == 10)
struct GameMsgFields<kIndex> {
    GameMsgType<kIndex - 10> hit;
};
template <int32_t kIndex>
    requires(kIndex == 52)
struct GameMsgFields<kIndex> {
    GameMsgType<kIndex - 1> finish;
};
template <int32_t kIndex>
    requires(kIndex == 67)
struct GameMsgFields<kIndex> {
    GameMsgType<kIndex - 1> react;
};

// A query the receiver answers: whether it is attacking, what it fights, its weapon in hand and its count
// of consecutive blocks.
template <>
struct GameMsgFields<7> {
    uint8_t attacking = 0;
    Creature* target = nullptr;
    Creature* weapon = nullptr;
    int32_t blockCount = 0;
};

// A missile or a gift's blow struck the target: the one who sent it, its damage, its strength (1 and more
// a heavy blow) and the receiver's answer (0 not hit, 1 hit, 2 hit and killed).
template <>
struct GameMsgFields<15> {
    Creature* source = nullptr;
    int32_t words[2] = {0, 0};
    float damage = 0.0f;
    int32_t strength = 0;
    Creature* target = nullptr;
    int32_t result = 0;
};

// Where the receiver is to stand, and its new heading in radians.
template <>
struct GameMsgFields<16> {
    float heading = 0.0f;
    vyk::Vec3 position;
};

// A reaction another creature asks of the receiver (kind 2 a charm attempt, 3 a charm released, 6 ruptured
// and so on), with what the reaction may play and the test that places it; the receiver answers whether it
// took it. Copying a reaction shares its sequence.
template <>
struct GameMsgFields<21> {
    int32_t kind = 0;
    bool playSequence = false;
    bool hasTargetTest = false;
    vyk::RefCountPtr<vyk::RefCount> sequence;
    const char* name = nullptr;
    int32_t value = 0;
    vyk::TargetTest targetTest;
    Creature* source = nullptr;
    bool accepted = false;
};

// The weapon and attack names the player's attack behaviours look the damage up by.
template <>
struct GameMsgFields<11> {
    const char* weaponName = nullptr;
    const char* attackName = nullptr;
};

template <>
struct GameMsgFields<13> {
    int32_t first = 0;
    int32_t second = 0;
};

template <>
struct GameMsgFields<23> {
    const char* label = nullptr;
};

template <>
struct GameMsgFields<24> {
    enum AlignType : int32_t {
        ALIGN_STOP = -1,
        ALIGN_FOR_STEALTH_KILL = 0,
        ALIGN_FOR_SPEED_ATTACK = 1,
    };
    int32_t alignType = ALIGN_STOP;
    int32_t value = 0;
};

template <>
struct GameMsgFields<25> {
    vyk::String setupName;
};

template <>
struct GameMsgFields<26> {
    int32_t boneCamera = 0;
};

template <>
struct GameMsgFields<27> {
    vyk::String setName;
};

// Passed on unchanged to the game camera's shake.
template <>
struct GameMsgFields<29> {
    int32_t shake[3] = {0, 0, 0};
};

// A blur of the player's weapon: on or off, along the bone index and the next one (-1 none).
template <>
struct GameMsgFields<30> {
    bool on = false;
    bool second = false;
    int32_t mode = 0;
    int32_t value = 0;
    int32_t boneIndex = -1;
    int32_t otherBone = -1;
    int32_t reserved = 0;
};

template <>
struct GameMsgFields<32> {
    int32_t fromAnimation = 1;
    int32_t value = 0;
};

template <>
struct GameMsgFields<33> {
    int32_t targetMode = 0;
    bool flag = false;
    int32_t action = 0;
    int32_t first = -1;
    int32_t second = -1;
    vyk::Vec3 target;
    vyk::Quat orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Angle in degrees.
template <>
struct GameMsgFields<35> {
    vyk::String names[2];
    float angle = 0.0f;
    float speed = 0.0f;
};

template <>
struct GameMsgFields<37> {
    int32_t hitLevel = 0;
};

template <>
struct GameMsgFields<39> {
    int32_t value = 0;
};

// Links the receiver to the creature (mode 1) or unlinks it from it (mode 0).
template <>
struct GameMsgFields<22> {
    int32_t mode = 0;
    Creature* creature = nullptr;
};

// The messages the player's root behaviour answers for the player as a whole.

// Dies with the named animation state of the player's animation; the flag goes to the death behaviour.
template <>
struct GameMsgFields<17> {
    vyk::String animationName;
    bool flag = false;
};

// A fall thrown on the creature: the animations to fall and land with, and the velocity to fall at.
template <>
struct GameMsgFields<34> {
    vyk::String names[2];
    vyk::Vec3 velocity;
};

// A checkpoint reached: where it is, and the transform to restart at (read by its kind). Neither is owned.
template <>
struct GameMsgFields<61> {
    const CheckpointID* checkpoint = nullptr;
    const vyk::Matrix* transform = nullptr;
};

// A saved game restored: the game, held by the sender while the message goes round.
template <>
struct GameMsgFields<98> {
    const SavedGameData* game = nullptr;
};

// Answer: the weapon's state.
template <>
struct GameMsgFields<63> {
    int32_t state = 0;
};

// Answer: the name captions show for the creature.
template <>
struct GameMsgFields<79> {
    vyk::String name;
};

// Damage per second the creature takes until told otherwise.
template <>
struct GameMsgFields<84> {
    float rate = 0.0f;
};

// Adds (add 1) the accessory of the kind at the bone, or removes (add 0) the one of the kind.
template <>
struct GameMsgFields<99> {
    int32_t add = 0;
    int32_t kind = 0;
    int32_t bone = -1;
};

// Answer: the creature's weapons, each with the state it answers GetWeaponStateMsg with.
struct WeaponListEntry {
    Creature* weapon = nullptr;
    int32_t state = 0;
};
template <>
struct GameMsgFields<102> {
    vyk::Array<WeaponListEntry> weapons{vyk::AllocKind::Msg};
};

// Answer: the creature's accessories.
template <>
struct GameMsgFields<103> {
    vyk::Array<Creature*> accessories{vyk::AllocKind::Msg};
};

// Answer: the creature's velocity.
template <>
struct GameMsgFields<104> {
    vyk::Vec3 motion;
};

// Asked of a push-grid object: whether the mover may push (direction 0) or pull (2) it.
template <>
struct GameMsgFields<42> {
    Creature* mover = nullptr;
    int32_t direction = 0;
    bool flag = false;
    bool canMove = false;
};

// A platform's motion of the step, asked by the creature riding it, whose rotation and position it may
// read. An answer kind other than 0 is a simple answer: the changes are added; with 0 the rider's transform
// is carried by the change transform. The velocity is the platform's own, in units per second, which a
// rider leaving it keeps. The last vector is not read.
template <>
struct GameMsgFields<46> {
    vyk::Vec3* riderRotation = nullptr;
    vyk::Vec3* riderPosition = nullptr;
    float dt = 0.0f;
    int32_t answerKind = 0;
    vyk::Vec3 rotationChange;
    vyk::Vec3 translationChange;
    vyk::Vec3 velocity;
    vyk::Vec3 spare;
};

// Asked of a stealth-kill target, which clears allowed to refuse.
template <>
struct GameMsgFields<48> {
    bool allowed = true;
};

// The player asks an object whether it can interact with it now: the object answers its priority and
// whether it is interactable.
template <>
struct GameMsgFields<5> {
    Creature* player = nullptr;
    Creature* object = nullptr;
    int32_t priority = -1;
    int32_t word = 0;
    int32_t interactable = 0;
};

// The player engages the creature (it is the player's interaction target or feeding candidate).
template <>
struct GameMsgFields<20> {
    int32_t word = 0;
    Creature* player = nullptr;
};

// How aware of the asker (the player) the creature is; it answers the awareness.
template <>
struct GameMsgFields<36> {
    Creature* asker = nullptr;
    int32_t awareness = 0;
};

// Asked of a feeding candidate, which answers 1 to allow feeding.
template <>
struct GameMsgFields<56> {
    int32_t answer = -1;
};

template <>
struct GameMsgFields<51> {
    int32_t value = 0;
};

// 1 drawn, 0 sheathed.
template <>
struct GameMsgFields<62> {
    int32_t state = 0;
    bool flag = false;
};

// A grab reaction: kind 0, 1 or 2 with its value; the three strings are shared when the message is copied.
template <>
struct GameMsgFields<66> {
    int32_t kind = 0;
    int32_t value = 0;
    bool flag = false;
    vyk::String names[3];
    bool last = false;
};

template <>
struct GameMsgFields<70> {
    vyk::String text;
    Creature* sender = nullptr;
};

template <>
struct GameMsgFields<71> {
    bool on = false;
};

// A missile the receiver holds: kept at its bone of that key, turned by the rotation's angles and moved by
// the offset.
template <>
struct GameMsgFields<64> {
    Creature* missile = nullptr;
    int32_t bone = 0;
    vyk::Vec3 rotation;
    vyk::Vec3 offset;
};

// The cinematic creature that starts or finishes playing.
template <>
struct GameMsgFields<68> {
    Creature* cinematic = nullptr;
};
template <>
struct GameMsgFields<69> {
    Creature* cinematic = nullptr;
};

// The dark gift the HUD selected, -1 for none.
template <>
struct GameMsgFields<74> {
    int32_t selected = -1;
};

// Action 0, 1 draw or 2 sheath, of the weapon of the kind linked at the joint; the weapon's creature when
// the sender has one.
template <>
struct GameMsgFields<76> {
    int32_t weaponKind = 0;
    int32_t linkJoint = 0;
    int32_t action = 0;
    int32_t reserved = 0;
    Creature* weapon = nullptr;
};

// Answer: the effect a weapon shows for the holder's fury.
template <>
struct GameMsgFields<77> {
    vyk::String furyEffect;
};

template <>
struct GameMsgFields<78> {
    vyk::StartFxMsg fx;
};

// Answer: the creature's current game-surface name.
template <>
struct GameMsgFields<91> {
    vyk::String surfaceName;
};

template <>
struct GameMsgFields<96> {
    int32_t hitReact = 0;
};

// Whether the creature may be attacked; senders preset it to true.
template <>
struct GameMsgFields<97> {
    bool attackable = true;
};

