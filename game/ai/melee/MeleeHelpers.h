#pragma once

#include "game/ai/combat/MeleeCombatBase.h"

#include <initializer_list>

class Creature;

// What the melee sub-behaviours share besides their base.

// Takes the fight's records from a melee sub-behaviour's record; false, with the behaviour finished, when
// there is no record or it lacks the state, the tune or the melee state.
bool InitMeleeSub(MeleeCombatBaseBehavior& behavior, const void* initData);
// Puts the creature's current attack bone (the clip-and-bone record of animation machine 0), when it has
// one, into the announcement's transform.
void FillAttackBoneTransform(AttackStartingMsg& attack, Creature* creature);
// Tells the behaviour's target that a blow of the id is coming from its creature's drawn weapon (with the
// attack bone when it has one); the blow can no longer be turned into a defence.
void AnnounceAttack(MeleeCombatBaseBehavior& behavior, AttackStartingMsg& attack, int32_t attackId);
// The creature's name for the messages, "" for none.
const char* CreatureNameOf(const Creature* creature);
// A chance roll of the melee tables: GameRand's next value modulo 100.
float MeleeRoll100();
// Whether the enemies' combat messages are shown (the enemy debug group's flag).
bool MeleeCombatMessagesOn();
// With the combat messages on: the text as an on-screen debug message.
void MeleeCombatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// With the combat messages on: "ENEMY HIT(<kind>): (x,y,z)" with the target's position, as its on-screen
// debug text.
void ShowEnemyHit(Creature* target, const char* kind);
// Whether the name is one of the names.
bool IsNameOneOf(const vyk::String& name, std::initializer_list<const char*> names);
// The angle wrapped into (-pi, pi].
float WrappedAngle(float angle);
