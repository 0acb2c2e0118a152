#pragma once

#include "game/messages/ZR2Msg.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/math/Vec3.h"

// The sound requests a fighting creature makes of its own sounds (PlayCreatureSound): a combo's last blow
// starting, a special attack starting, an unstoppable attack starting, and pain.
namespace CreatureSound {
constexpr const char* kComboEnd = "comb";
constexpr const char* kSpecialAttack = "special";
constexpr const char* kUnstoppable = "unst";
constexpr const char* kPain = "pain";
} // namespace CreatureSound

// The game's creature behaviour: a CreatureBehavior with one handler per game message, in the order of
// the game indices; the handler of GetHitMsg is HandleGetHit, and so on for every row of the vocabulary. HandleMsg sends a game message through the game handler table to the handler of its
// index; whatever that does not handle goes on to CreatureBehavior::HandleMsg, which takes the common
// messages and answers false to the rest. A behaviour of the game overrides the handlers it needs; every
// default handler does nothing and answers false.
class ZR2CreatureBehavior : public vyk::CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override;

    // Plays the named sound once at the creature's position; nothing for null or a name no sound has.
    void PlaySoundAtCreature(const char* name);
    // The creature's PlaySound with the same arguments.
    void PlayCreatureSound(const vyk::String& name, bool restart);
    // Horizontal distance from the creature to the point.
    float DistanceXYTo(const vyk::Vec3& point) const;
    // The point's direction less the creature's heading, in (-pi, pi].
    float HeadingTo(const vyk::Vec3& point) const;
    void DistanceAndHeadingTo(float* distance, float* angle, const vyk::Vec3& point) const;

#define ZR2_DECLARE_HANDLER(index, name, stem, mode)                                                       \
    virtual bool Handle##stem(stem##Msg&) { return false; }
    // The reserved index has a handler but no class, so its handler reads the plain message.
#define ZR2_DECLARE_RESERVED_HANDLER(index, name, stem)                                                    \
    virtual bool Handle##stem(vyk::Msg&) { return false; }
    ZR2_GAME_MSGS(ZR2_DECLARE_HANDLER, ZR2_DECLARE_RESERVED_HANDLER)
#undef ZR2_DECLARE_HANDLER
#undef ZR2_DECLARE_RESERVED_HANDLER
};
