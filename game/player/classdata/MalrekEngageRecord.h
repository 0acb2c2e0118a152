#pragma once

#include "game/player/classdata/MalrekClassData.h"
#include "game/player/classdata/MalrekTuneRecord.h"

#include <cstddef>
#include <cstdint>

// The player class's values of engaging, combat mode, contacts, awareness, interaction and dark-gift
// readiness, as they lie in the class's tune image right after the tuning values (little-endian, packed).
// Distances in units, times in seconds, the interaction angle in degrees.
struct MalrekEngageRecord {
    // Added to an engage candidate's rank: when its creature state is not 16, when it is the current
    // target, and when a directional switch found it.
    int32_t rankAdjustUnready;
    int32_t rankAdjustCurrent;
    int32_t rankAdjustSwitch;
    // The height differences an engage candidate may have, highest and lowest.
    float engageHeightHigh;
    float engageHeightLow;
    // How long combat mode lasts once the hold action is released.
    float combatTimeout;
    // Closer to the engage target than this, the approach scale falls with the distance, not below the
    // minimum.
    float approachDistance;
    float approachMinScale;
    // The contact radius out of combat mode and in it, and the height window of a contact.
    float contactRadius;
    float combatContactRadius;
    float contactUpperHeight;
    float contactLowerHeight;
    // A front contact lies ahead by more than this (the player-frame x of its unit direction); a back
    // contact within the back radius and behind by more than it.
    float contactFrontLimit;
    float contactBackRadius;
    // A chained feeding candidate is offered only farther than this.
    float chainedDistance;
    // How far below and above the player an interaction candidate may stand.
    float interactionHeightBelow;
    float interactionHeightAbove;
    float interactionAngle;
    // Seconds between two awareness and interaction passes.
    float awarenessPeriod;
    // The super jump needs a clear sphere of this radius this high above the player.
    float superJumpTestHeight;
    float superJumpTestRadius;
    // Name slot: the sound played when the selected gift cannot be used.
    int32_t giftUnavailableSound;
};
static_assert(sizeof(MalrekEngageRecord) == 88);
static_assert(offsetof(MalrekEngageRecord, engageHeightHigh) == 12 &&
              offsetof(MalrekEngageRecord, combatTimeout) == 20);
static_assert(offsetof(MalrekEngageRecord, contactRadius) == 32 &&
              offsetof(MalrekEngageRecord, contactFrontLimit) == 48);
static_assert(offsetof(MalrekEngageRecord, chainedDistance) == 56 &&
              offsetof(MalrekEngageRecord, interactionAngle) == 68);
static_assert(offsetof(MalrekEngageRecord, awarenessPeriod) == 72 &&
              offsetof(MalrekEngageRecord, giftUnavailableSound) == 84);

// Where the record begins in the image: right after the tuning values.
constexpr int64_t kMalrekEngageOffset = kMalrekTuneOffset + int64_t(sizeof(MalrekTuneRecord));

// The record read within the class data's image: a short image reads the fields it lacks as 0.
class MalrekEngageData {
public:
    explicit MalrekEngageData(const MalrekClassData& data) : m_image(data.View()) {}

    int32_t RankAdjustUnready() const { return Word(offsetof(MalrekEngageRecord, rankAdjustUnready)); }
    int32_t RankAdjustCurrent() const { return Word(offsetof(MalrekEngageRecord, rankAdjustCurrent)); }
    int32_t RankAdjustSwitch() const { return Word(offsetof(MalrekEngageRecord, rankAdjustSwitch)); }
    float ContactFrontLimit() const { return Float(offsetof(MalrekEngageRecord, contactFrontLimit)); }
    float ContactBackRadius() const { return Float(offsetof(MalrekEngageRecord, contactBackRadius)); }
    float ChainedDistance() const { return Float(offsetof(MalrekEngageRecord, chainedDistance)); }
    float InteractionHeightBelow() const { return Float(offsetof(MalrekEngageRecord, interactionHeightBelow)); }
    float InteractionHeightAbove() const { return Float(offsetof(MalrekEngageRecord, interactionHeightAbove)); }
    float SuperJumpTestHeight() const { return Float(offsetof(MalrekEngageRecord, superJumpTestHeight)); }
    float SuperJumpTestRadius() const { return Float(offsetof(MalrekEngageRecord, superJumpTestRadius)); }
    // Empty when none is named.
    const char* GiftUnavailableSound() const
    {
        const char* text = m_image.Text(kMalrekEngageOffset + offsetof(MalrekEngageRecord, giftUnavailableSound));
        return text ? text : "";
    }
    // The whole record, zeros for what the image lacks.
    MalrekEngageRecord Record() const;

private:
    int32_t Word(int64_t field) const { return m_image.Word(kMalrekEngageOffset + field); }
    float Float(int64_t field) const { return m_image.Float(kMalrekEngageOffset + field); }

    vyk::StructImageView m_image;
};
