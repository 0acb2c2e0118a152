#pragma once

class Creature;
class Polywalker;

namespace vyk {
struct Vec4;
}

// The shapes of the enemy debug view that the boss and the monster draw alike.
namespace EnemyDebugView {

// The colour of the view's texts and shapes.
extern const vyk::Vec4 kColour;

// "names" and "COMBAT messages": the creature's name and a blank, then "HP:" and its health, as one text
// at the creature.
void DrawNameAndHealth(Creature& creature, float health);

// "polywalk": a line from the creature to the point its polywalker holds, with a marker there turned an
// eighth of a turn off the creature's heading.
void DrawWalkerPoint(const Creature& creature, const Polywalker& walker);
// "position": a small marker at the creature along its heading, and its position's whole units as text.
void DrawPosition(Creature& creature);

} // namespace EnemyDebugView
