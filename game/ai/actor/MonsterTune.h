#pragma once

#include "game/ai/weapons/WeaponDescription.h"
#include "vykScene/template/StructImage.h"

#include <cstddef>
#include <cstdint>

// The shadow an AI creature's class asks for: its kind (2 shadow volume, 3 model shadow) and its reach.
struct MonsterShadowRecord {
    int32_t kind;
    float maxDistance;
    float fadeStart;
    float maxSlope;
};
static_assert(sizeof(MonsterShadowRecord) == 16);

// The head of an AI creature class's tune record (its header toplevelaiTune.h), little-endian and packed.
struct MonsterTuneRecord {
    float health;
    WeaponDescriptionRecord weapons;
    MonsterShadowRecord shadow;
    int32_t noCharm; // nonzero: the creature may not be charmed
};
static_assert(sizeof(MonsterTuneRecord) == 56);
static_assert(offsetof(MonsterTuneRecord, weapons) == 4 && offsetof(MonsterTuneRecord, shadow) == 36 &&
              offsetof(MonsterTuneRecord, noCharm) == 52);

// A read-only view of an AI creature class's tune record. The image is outside data: every field, name
// and row is read within it, so a short or damaged image reads its missing fields as 0 and its weapons as
// none. The view does not own the image.
class MonsterTune {
public:
    MonsterTune() = default;
    MonsterTune(const void* image, int32_t size) : m_image(image, size) {}

    float Health() const { return m_image.Float(offsetof(MonsterTuneRecord, health)); }
    WeaponDescription Weapons() const { return WeaponDescription(m_image, offsetof(MonsterTuneRecord, weapons)); }
    int32_t ShadowKind() const { return m_image.Word(offsetof(MonsterTuneRecord, shadow)); }
    MonsterShadowRecord Shadow() const
    {
        MonsterShadowRecord shadow{};
        m_image.Read(offsetof(MonsterTuneRecord, shadow), shadow);
        return shadow;
    }
    bool NoCharm() const { return m_image.Word(offsetof(MonsterTuneRecord, noCharm)) != 0; }
    const vyk::StructImageView& View() const { return m_image; }

private:
    vyk::StructImageView m_image;
};
