#pragma once

#include "vykScene/template/StructImage.h"

#include <cstddef>
#include <cstdint>

// A creature's weapon description as it lies in its class's tune image, at an offset of the record that
// holds it. Name slots are offsets of zero-ended texts within the image (0 none), the extra weapons a table
// slot with its row count.
struct WeaponDescriptionRecord {
    int32_t primaryClass; // name slot
    int32_t primaryAttach; // the owner's bone the primary weapon hangs at; below 0 none
    int32_t primaryDroppable; // nonzero: dropped at death
    int32_t secondaryClass; // name slot
    int32_t secondaryAttach;
    int32_t extraWeapons; // table slot of ExtraWeaponRecord
    int32_t extraCount;
    int32_t handAttach; // the owner's bone a drawn weapon is held at
};
static_assert(sizeof(WeaponDescriptionRecord) == 32);

struct ExtraWeaponRecord {
    int32_t weaponClass; // name slot
    int32_t attach;
    int32_t spare;
};
static_assert(sizeof(ExtraWeaponRecord) == 12);

// A read-only view of one weapon description: every word, row and name is read within the image, so a
// short or damaged image reads as no weapons. The view does not own the image.
class WeaponDescription {
public:
    WeaponDescription() = default;
    WeaponDescription(const vyk::StructImageView& image, int64_t offset) : m_image(image), m_offset(offset) {}

    // Null when none.
    const char* PrimaryClass() const { return m_image.Text(m_offset + offsetof(WeaponDescriptionRecord, primaryClass)); }
    int32_t PrimaryAttach() const { return Word(offsetof(WeaponDescriptionRecord, primaryAttach)); }
    bool PrimaryDroppable() const { return Word(offsetof(WeaponDescriptionRecord, primaryDroppable)) != 0; }
    const char* SecondaryClass() const
    {
        return m_image.Text(m_offset + offsetof(WeaponDescriptionRecord, secondaryClass));
    }
    int32_t SecondaryAttach() const { return Word(offsetof(WeaponDescriptionRecord, secondaryAttach)); }
    // The extra weapons that lie inside the image.
    int32_t ExtraCount() const
    {
        return m_image.RowCount<ExtraWeaponRecord>(m_offset + offsetof(WeaponDescriptionRecord, extraWeapons),
                                                   Word(offsetof(WeaponDescriptionRecord, extraCount)));
    }
    // Extra weapon i's class (null when none) and bone.
    const char* ExtraClass(int32_t i) const { return m_image.TextAt(Extra(i).weaponClass); }
    int32_t ExtraAttach(int32_t i) const { return Extra(i).attach; }
    int32_t HandAttach() const { return Word(offsetof(WeaponDescriptionRecord, handAttach)); }

private:
    int32_t Word(int64_t field) const { return m_image.Word(m_offset + field); }
    ExtraWeaponRecord Extra(int32_t i) const
    {
        ExtraWeaponRecord row{0, -1, 0};
        if (i < ExtraCount())
            m_image.Row(m_offset + offsetof(WeaponDescriptionRecord, extraWeapons), i, row);
        return row;
    }

    vyk::StructImageView m_image;
    int64_t m_offset = 0;
};
