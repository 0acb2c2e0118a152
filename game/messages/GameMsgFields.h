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
class Trajectory;

// Copies the entries of the matrix that its kind gives meaning to, and the kind: the rotation rows of a
// linear one, also the translation row of an affine one, all sixteen values of a full one. The entries the
// kind leaves out keep what they held.
void CopyMatrixByKind(const vyk::Matrix& from, vyk::Matrix& to);

// What a game message carries besides its identity, by game index: nothing unless a row below says so.
// Senders build messages on their stack, fill the fields and read the answers after the call.
template <int32_t kIndex>
struct GameMsgFields {};

// The game message class of an index, for the messages that embed another: named once the class exists.
template <int32_t kIndex>
struct GameMsgClass;
template <int32_t kIndex>
using GameMsgType = typename GameMsgClass<kIndex>::Type;

// A hit: its damage, the attacker, the class of the attacker's weapon (0 without one, 8 for a weapon
// without class data or a hit from an animation), where it came from (0; -3 a player's combo), the
// animation a hit from an animation names (else empty) and the receiver's answer (0 not hit, 1 blocked, 2
// to 4 its kinds of hit reaction).
template <>
struct GameMsgFields<0> {
    float damage = 0.0f;
    Creature* attacker = nullptr;
    int32_t weaponType = 0;
    int32_t source = 0;
    vyk::String animation;
    int32_t result = 0;
};

// A creature's state. Senders preset the state to 27, which no behaviour answers with, and the level to
// 0.5; a creature that makes itself conspicuous answers a level of 1.
template <>
struct GameMsgFields<1> {
    int32_t state = 27;
    int32_t reserved = 0;
    float param = 0.5f;
};

// Where a camera should look: the answering creature's focus point and rotation.
template <>
struct GameMsgFields<2> {
    vyk::Vec3 position;
    vyk::Vec3 rotation;
};

// Something creatures may notice: its source, its kind (3 an attack without a target, 16 an attack on a
// target, 19 a finished stealth kill), how loud it is and the creature it was aimed at, if any.
template <>
struct GameMsgFields<3> {
    Creature* source = nullptr;
    int32_t reserved = 0;
    int32_t kind = 0;
    float loudness = 0.0f;
    Creature* other = nullptr;
};

// A creature's type, and a flag AI creatures set while their state code is 0 or 1.
template <>
struct GameMsgFields<4> {
    int32_t type = 0;
    uint8_t flag = 0;
};

// An attack as the attacker announces it. The class (3 is special: a held creature cannot block it), where
// the blow lands (1-3 high centre, right, left; 4-6 low; 7 and above nowhere blockable), the impact on a
// blocker (3 knocks it back) and the strength (up to 2 plain, 3-5 knockdowns) come from the animation
// event; the attacker's behaviour fills its attack id, itself, its weapon and, when it knows its weapon
// bone, the transform. A receiver that evades clears active; one that blocks or dodges clears unblocked.
// Copies copy the transform by its kind.
template <>
struct GameMsgFields<8> {
    GameMsgFields() = default;
    GameMsgFields(const GameMsgFields& other) { *this = other; }
    GameMsgFields& operator=(const GameMsgFields& other);

    uint8_t active = 1;
    int32_t attackClass = 1;
    int32_t param = 4;
    int32_t attackId = 0;
    int32_t impact = 1;
    int32_t strength = 1;
    Creature* attacker = nullptr;
    Creature* weapon = nullptr;
    float blockTrack = 0.0f;
    uint8_t hasTransform = 0;
    vyk::Matrix transform;
    float reach = 0.0f;
    int32_t boneA = 2;
    int32_t boneB = 3;
    int32_t param4 = 1;
    float answer = -1.0f;
    uint8_t unblocked = 1;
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

// A weapon's trail blur: on or off (or only asked), which of its trails, the blur colour, the bone the
// blur runs along and the next one (-1 none); the receiver answers the creature that draws the trail.
template <>
struct GameMsgFields<30> {
    uint8_t enable = 0;
    uint8_t queryOnly = 0;
    int32_t trail = 0;
    int32_t colour = 0;
    int32_t boneIndex = -1;
    int32_t otherBone = -1;
    Creature* answer = nullptr;
};

// An unstoppable blow reaches its target: how it was raised (1 by an animation event, whose value 0 is the
// reaction's name) and the reaction the target is to play.
template <>
struct GameMsgFields<32> {
    int32_t fromAnimation = 1;
    int32_t value = 0;
    const char* reaction = nullptr;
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

// The animations to drop and land with, and the throw's pitch in degrees and speed.
template <>
struct GameMsgFields<35> {
    vyk::String dropAnim;
    vyk::String landAnim;
    float throwPitch = 0.0f;
    float throwSpeed = 0.0f;
};

// The player's step in a fight: 1 backing off, 2 to its right, 3 to its left, 0 any other.
template <>
struct GameMsgFields<19> {
    int32_t direction = 0;
    // The player's step: the distance moved this frame, height included, and its heading after it.
    float distance = 0.0f;
    float heading = 0.0f;
};

template <>
struct GameMsgFields<37> {
    int32_t hitLevel = 0;
};

template <>
struct GameMsgFields<39> {
    int32_t value = 0;
};

// Links the receiver to the holder (link 1) or unlinks it from it (link 0).
template <>
struct GameMsgFields<22> {
    uint8_t link = 0;
    Creature* holder = nullptr;
};

// The messages the player's root behaviour answers for the player as a whole.

// Dies with the named animation state of the player's animation; the flag goes to the death behaviour.
template <>
struct GameMsgFields<17> {
    vyk::String animationName;
    bool flag = false;
};

// A fall thrown on the creature: along the trajectory (mode 1; fatal when its landing lies far below where
// the throw began) or with the velocity (mode 0), and the animations to drop and land with. The message
// owns the trajectory until a thrown behaviour takes it (and clears the field); one left over is deleted
// with the message, which is therefore not copied.
template <>
struct GameMsgFields<34> {
    GameMsgFields() = default;
    GameMsgFields(const GameMsgFields&) = delete;
    GameMsgFields& operator=(const GameMsgFields&) = delete;
    ~GameMsgFields();

    int32_t fallMode = 0;
    vyk::String dropAnim;
    vyk::String landAnim;
    vyk::Vec3 velocity;
    Trajectory* trajectory = nullptr;
    bool fatal = false;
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

// A script's behaviours are told to hold while its monster leaves its resting state; the answer starts
// at 1 and a behaviour that cannot hold clears it.
template <>
struct GameMsgFields<86> {
    int32_t answer = 1;
};

// Sent to a push grid about one of its pushables, and passed on by the grid to the pushable: code 3 drops
// the pushable out of every grid, code 4 moves it to the other grid.
template <>
struct GameMsgFields<40> {
    int32_t code = 0;
    Creature* other = nullptr;
    Creature* pushable = nullptr;
};

// Makes a pushable a member of a grid at a grid position; the pushable that joins sets the answer.
template <>
struct GameMsgFields<41> {
    Creature* pushable = nullptr;
    int32_t code = 0;
    uint8_t join = 0;
    uint8_t answer = 0;
    Creature* grid = nullptr;
    int32_t x = 0;
    int32_t y = 0;
};

// Asked of a push-grid object: whether the mover may push (direction 0) or pull (2) it. A pushable that
// belongs to a grid asks its grid the same, naming itself and the step its cell would take on the grid.
template <>
struct GameMsgFields<42> {
    Creature* mover = nullptr;
    int32_t direction = 0;
    bool flag = false;
    bool canMove = false;
    Creature* pushable = nullptr;
    int32_t stepX = 0;
    int32_t stepY = 0;
};

// A pushable of a grid tells its grid of a push or pull it tried: the step its cell took, when it moved.
template <>
struct GameMsgFields<43> {
    Creature* pushable = nullptr;
    int32_t direction = 0;
    bool moved = false;
    int32_t stepX = 0;
    int32_t stepY = 0;
};

// A pushable of a grid tells its grid that its push or pull is over.
template <>
struct GameMsgFields<44> {
    Creature* pushable = nullptr;
    int32_t direction = 0;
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
    // Where the user stands to use the object (its offsets along and across the object's facing), when
    // the object places its user; and whether another user has it now.
    const vyk::TargetTest* alignment = nullptr;
    bool busy = false;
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

// Feeding, sent by the feeding player to its victim. Init: the victim answers the kind of victim it is (0 a
// creature, else the collectable's type) and the bone the player drinks from.
template <>
struct GameMsgFields<57> {
    Creature* sucker = nullptr;
    int32_t kind = 0;
    int32_t bone = 0;
};

// The player's bite reached the victim: drinking starts.
template <>
struct GameMsgFields<58> {
    Creature* sucker = nullptr;
};

// One frame of drinking: dt is the time the player's animation used. The victim answers what this frame
// drained of its four quantities, what it drained so far, its whole (tuned) amounts, the drained fraction
// after and before this frame, and whether it is empty.
template <>
struct GameMsgFields<59> {
    float dt = 0.0f;
    float healthGain = 0.0f;
    float loreGain = 0.0f;
    float otherGain = 0.0f;
    float weaponGain = 0.0f;
    float healthTotal = 0.0f;
    float loreTotal = 0.0f;
    float otherTotal = 0.0f;
    float weaponTotal = 0.0f;
    float healthLump = 0.0f;
    float loreLump = 0.0f;
    float weaponLump = 0.0f;
    float otherLump = 0.0f;
    float ratio = 0.0f;
    float previousRatio = 0.0f;
    bool finished = false;
};

// The player stopped feeding on the victim, finished or not.
template <>
struct GameMsgFields<60> {
    Creature* sucker = nullptr;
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

// A reaction of a held creature: kind 0 and 1 the hoist and loop, 2 the final reaction, 3 a query; the
// reaction index and whether a fatal one is asked for. The held creature answers the final, drop and land
// animation names (shared when the message is copied) and whether it accepts a fatal reaction.
template <>
struct GameMsgFields<66> {
    int32_t kind = 0;
    int32_t endType = 0;
    int32_t fatalRequest = 0;
    vyk::String names[3];
    int32_t fatalAnswer = 0;
};

// A grab begins: the grabber, and the seized creature's answer of its position, where a throw's return
// path starts.
template <>
struct GameMsgFields<65> {
    Creature* grabber = nullptr;
    vyk::Vec3 returnPos;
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

// A conversation or cinematic handshake: value 0 joins a conversation, 1 a cinematic, 2 ends; the
// creatures it is about, and the one in control.
template <>
struct GameMsgFields<53> {
    int32_t value = 0;
    Creature* creature = nullptr;
    Creature* other = nullptr;
    Creature* controlling = nullptr;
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

// A charmed creature tells the player whether it can interact now.
template <>
struct GameMsgFields<72> {
    bool canInteract = false;
};

// Ends the charm under way; an immediate end puts the camera back on the player at once.
template <>
struct GameMsgFields<73> {
    bool endImmediate = false;
};

// The dark gift the HUD selected, -1 for none.
template <>
struct GameMsgFields<74> {
    int32_t selected = -1;
};

// Action 0, 1 draw or 2 sheath, of the weapon of the kind linked at the joint; the weapon's creature when
// the sender has one.
// An item sent somewhere: mode 1 flies it to the target creature's bone, mode 2 puts it at the position
// with the orientation.
template <>
struct GameMsgFields<75> {
    Creature* target = nullptr;
    int32_t bone = 0;
    vyk::Vec3 position;
    vyk::Quat orientation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t mode = 0;
};

template <>
struct GameMsgFields<76> {
    int32_t weaponKind = 0;
    int32_t linkJoint = 0;
    int32_t action = 0;
    int32_t reserved = 0;
    Creature* weapon = nullptr;
};

// Answers of a held creature or a weapon: the loop attacks it allows, the final attack's end type, a
// third word, and the effect a weapon shows for the holder's fury.
template <>
struct GameMsgFields<77> {
    int32_t grabAttacks = 0;
    int32_t finalAttack = 0;
    int32_t third = 0;
    vyk::String furyEffect;
};

// Answer: the kind of the weapon.
template <>
struct GameMsgFields<89> {
    int32_t weaponType = 0;
};

template <>
struct GameMsgFields<78> {
    vyk::StartFxMsg fx;
};

// Asked of a missile's launcher: the bone its missiles leave from, -1 until it answers.
template <>
struct GameMsgFields<90> {
    int32_t boneId = -1;
};

// Answer: the creature's current game-surface name.
template <>
struct GameMsgFields<91> {
    vyk::String surfaceName;
};

// Whether the player may lift the creature with telekinesis: the answer and the player.
template <>
struct GameMsgFields<82> {
    bool answer = false;
    Creature* player = nullptr;
};

// Whether the player's telekinesis may act on the creature now: the answer, how the telekinesis is to
// handle it (0 when sent; 1 answered by a creature that is to be thrown) and the player.
template <>
struct GameMsgFields<83> {
    bool answer = false;
    int32_t throwKind = 0;
    Creature* player = nullptr;
};

// Whether the player's super jump may land on the creature: the answer (true unless the creature says
// otherwise) and the player.
template <>
struct GameMsgFields<105> {
    bool answer = true;
    Creature* player = nullptr;
};

// A hold or a blow on the creature is over: the creature that held or struck it, and a flag (1 for a hold).
template <>
struct GameMsgFields<85> {
    Creature* holder = nullptr;
    int32_t flag = 1;
};

// The player's dark gift (0 stealth ... 2 super jump ... 4 charm ... 6 telekinesis) about to act on the
// receiver: a receiver that takes the action itself answers true, and the player's own effect is skipped.
template <>
struct GameMsgFields<95> {
    Creature* player = nullptr;
    int32_t gift = 0;
    bool answer = false;
};

// The player's creature selection for a dark gift (0 stealth ... 4 charm ... 6 telekinesis) passes over
// the creature (on) or leaves it.
template <>
struct GameMsgFields<92> {
    Creature* player = nullptr;
    int32_t gift = 0;
    bool on = false;
};

// The creature was chosen as the target of a dark gift; it answers the bone the reticle shows at.
template <>
struct GameMsgFields<93> {
    Creature* player = nullptr;
    int32_t gift = 0;
    int32_t bone = 0;
};

// A dark gift (its index) of the player is about to act on the receiver, or acts on it now; the receiver
// answers true when it takes the gift itself, so that the player's own effect is skipped.
template <>
struct GameMsgFields<94> {
    Creature* player = nullptr;
    int32_t gift = 0;
    bool answer = false;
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


// Wear on a weapon from a blocked blow: -2 restores it, -1 breaks it, more than 0 wears it by that much.
template <>
struct GameMsgFields<80> {
    int32_t damage = 0;
};

// The player (or another interactor) takes hold of or uses an object: who, and under what name. An object
// that handles it may answer the sequence the interactor plays, the test that places it and a flag.
// Copying shares the sequence.
template <>
struct GameMsgFields<6> {
    Creature* interactor = nullptr;
    vyk::String name;
    vyk::TargetTest* targetTest = nullptr;
    vyk::RefCountPtr<vyk::RefCount> sequence;
    uint8_t flag = 0;
};

// An interactable's use comes due: who uses it, how (0 the player, 1 a charmed creature, 2 a creature's
// "use_interactable" behaviour) and the use mode. The interactable prints its own warnings.
template <>
struct GameMsgFields<31> {
    Creature* activator = nullptr;
    int32_t kind = 0;
    int32_t useMode = 0;
};

// A push or pull of a block by the player, with the word the animation event carried (0 away from the
// player, 2 toward it).
template <>
struct GameMsgFields<38> {
    Creature* player = nullptr;
    int32_t value = 0;
};

// The player starts a stealth kill on the receiver, which answers whether it agrees to die.
template <>
struct GameMsgFields<49> {
    Creature* killer = nullptr;
    uint8_t accepted = 0;
};

// Which of the victim's stealth-kill alignments the killer takes; the victim answers the distances along
// the line between the two and sideways of it.
template <>
struct GameMsgFields<50> {
    int32_t value = 0;
    float offset = 0.0f;
    float sideOffset = 0.0f;
};

// A step of a conversation or cinematic phrase: kind 0 speaking starts, 1 speaking ends, 2 animating
// starts, 3 animating ends, 4 listening starts; the sound and animation names, the other creature (the
// listener or the speaker) and the turn flag.
template <>
struct GameMsgFields<54> {
    enum Kind : int32_t {
        kSpeakingStarts = 0,
        kSpeakingEnds = 1,
        kAnimatingStarts = 2,
        kAnimatingEnds = 3,
        kListeningStarts = 4,
    };
    int32_t kind = kSpeakingStarts;
    vyk::String sound;
    vyk::String animation;
    Creature* creature = nullptr;
    uint8_t flag = 0;
};

// A participant leaving a conversation or cinematic before its end: the creature that leaves.
template <>
struct GameMsgFields<55> {
    Creature* creature = nullptr;
};

// Crowd control's word to a walking creature: the speed factor to walk at (0 holds it) and, for
// instruction 1, a re-plan around the others whose success the walker answers.
template <>
struct GameMsgFields<47> {
    int32_t instruction = 0;
    float speedFactor = 1.0f;
    uint8_t result = 0;
};

// A door's answer: its state (0 closed, 1 opening, 2 open; 4 unanswered) and whether it swings the
// counter-clockwise way.
template <>
struct GameMsgFields<88> {
    int32_t doorState = 4;
    uint8_t counterClockwise = 1;
};

// The creature time class the receiver runs in from now on.
template <>
struct GameMsgFields<101> {
    int32_t timeClass = 0;
};
