#include "game/player/classdata/MalrekWeaponTune.h"

#include "vykScene/template/StructImage.h"

#include <cstddef>

namespace malrek {

void MalrekWeaponDamages::Read(const void* image, int32_t size)
{
    m_weapons.Clear();
    m_attacks.Clear();
    m_empoweredFactor = 1.0f;
    const vyk::StructImageView view(image, size);
    MalrekWeaponTune tune{};
    if (!view.Read(kMalrekWeaponTuneOffset, tune))
        return;
    m_empoweredFactor = tune.empoweredFactor;
    const int64_t weaponsSlot = kMalrekWeaponTuneOffset + int64_t(offsetof(MalrekWeaponTune, weapons));
    const int32_t weaponCount = view.RowCount<MalrekWeaponRow>(weaponsSlot, tune.weaponCount);
    // Each weapon's name and the place of its attacks among all of them: the weapons point into the
    // attacks only once these stop growing.
    struct Span {
        const char* weapon;
        int32_t first;
        int32_t count;
    };
    vyk::Array<Span> spans(vyk::AllocKind::Player);
    for (int32_t i = 0; i < weaponCount; ++i) {
        MalrekWeaponRow row{};
        view.Row(weaponsSlot, i, row);
        const char* weapon = view.TextAt(row.weapon);
        if (!weapon)
            continue;
        // The row's own slot of its attacks, where the row lies in the image.
        const int64_t attacksSlot = int64_t(view.Word(weaponsSlot)) + int64_t(i) * int64_t(sizeof(MalrekWeaponRow)) +
                                    int64_t(offsetof(MalrekWeaponRow, attacks));
        const int32_t count = view.RowCount<MalrekAttackRow>(attacksSlot, row.attackCount);
        const int32_t first = m_attacks.Count();
        for (int32_t j = 0; j < count; ++j) {
            MalrekAttackRow attack{};
            view.Row(attacksSlot, j, attack);
            if (const char* name = view.TextAt(attack.attack))
                m_attacks.Add({name, attack.damage});
        }
        spans.Add({weapon, first, m_attacks.Count() - first});
    }
    for (const Span& span : spans)
        m_weapons.Add({span.weapon, span.count > 0 ? m_attacks.At(span.first) : nullptr, span.count});
}

} // namespace malrek
