/*
 * Copies the super jump and telekinesis record out of the class data image, then resolves its name
 * slots if the caller passes a place for them. The two bone fields are plain numbers and stay in
 * the record only.
 */
#include "game/player/classdata/MalrekSuperJumpTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekSuperJumpTune ReadMalrekSuperJumpTune(const void* image, int32_t size, MalrekSuperJumpNames* names)
{
    MalrekSuperJumpTune tune{};
    const vyk::StructImageView view(image, size);
    // Signed on purpose: for an image that ends before this record the result is negative, and
    // neither copy below runs.
    const int64_t held = int64_t(view.Size()) - kMalrekSuperJumpTuneOffset;
    const bool whole = held >= int64_t(sizeof(MalrekSuperJumpTune));
    if (whole)
        view.Read(kMalrekSuperJumpTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekSuperJumpTuneOffset, size_t(held));
    if (!names)
        return tune;
    // Names are all or nothing. With 100 of the 184 bytes held, markerAClass at offset 32 has its
    // number in the record, yet its name comes out empty.
    auto name = [&](size_t field) {
        const char* text = whole ? view.Text(kMalrekSuperJumpTuneOffset + int64_t(field)) : nullptr;
        return vyk::String::FromText(text ? text : "");
    };
    // Each name is assigned even on a short image, so text from an earlier read does not linger.
    names->markerAClass = name(offsetof(MalrekSuperJumpTune, markerAClass));
    names->markerBClass = name(offsetof(MalrekSuperJumpTune, markerBClass));
    names->markerCClass = name(offsetof(MalrekSuperJumpTune, markerCClass));
    names->previewFlyerClass = name(offsetof(MalrekSuperJumpTune, previewFlyerClass));
    names->previewEffectName = name(offsetof(MalrekSuperJumpTune, previewEffectName));
    names->targetingAura = name(offsetof(MalrekSuperJumpTune, targetingAura));
    names->blockedAura = name(offsetof(MalrekSuperJumpTune, blockedAura));
    names->telekinesisCarryEffectAttack = name(offsetof(MalrekSuperJumpTune, telekinesisCarryEffectAttack));
    names->telekinesisCarryEffectObject = name(offsetof(MalrekSuperJumpTune, telekinesisCarryEffectObject));
    names->telekinesisImpactEffect = name(offsetof(MalrekSuperJumpTune, telekinesisImpactEffect));
    names->telekinesisImpactSound = name(offsetof(MalrekSuperJumpTune, telekinesisImpactSound));
    return tune;
}
