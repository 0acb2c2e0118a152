#pragma once

class Creature;

namespace vyk {
class AnimLiteInst;
}

// The light-weight animation instance a UI entity's model plays, asked to play its first reel when it
// plays none yet; null for a null entity or an entity animated otherwise.
vyk::AnimLiteInst* LiteAnimationOf(Creature* entity);
// The length in seconds of the reel the instance plays; 0 when it plays none.
float LiteAnimationLength(const vyk::AnimLiteInst& instance);
// Sets the instance's time and brings the entity's pose to it at once: the pose is rebuilt from the time,
// then applied.
void PoseLiteAnimationAt(vyk::AnimLiteInst& instance, float time);
