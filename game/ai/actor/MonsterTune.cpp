#include "game/ai/actor/MonsterTune.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"

namespace {

constexpr int32_t kSoundClasses = 8;
constexpr int32_t kSoundLevels = 5;

int32_t HighlightSlot(bool target)
{
    return target ? HighlightBlock::kTargetEntries : HighlightBlock::kSelectionEntries;
}

} // namespace

const char* MonsterTune::HitSound(int32_t weaponClass, int32_t hitLevel) const
{
    if (weaponClass < 0 || weaponClass >= kSoundClasses || hitLevel < 0 || hitLevel >= kSoundLevels)
        return nullptr;
    const int32_t offset = ReactionBlock::kHitSounds + 4 * (weaponClass * kSoundLevels + hitLevel);
    return Text(MonsterTuneLayout::kReaction, offset);
}

int32_t MonsterTune::HighlightCount(bool target) const
{
    const int32_t count =
        Word(MonsterTuneLayout::kHighlight, target ? HighlightBlock::kTargetCount : HighlightBlock::kSelectionCount);
    return m_image.RowCount<HighlightEntry>(MonsterTuneLayout::kHighlight + HighlightSlot(target), count);
}

bool MonsterTune::HighlightAt(bool target, int32_t index, HighlightEntry& entry) const
{
    if (index < 0 || index >= HighlightCount(target))
        return false;
    return m_image.Row(MonsterTuneLayout::kHighlight + HighlightSlot(target), index, entry);
}

vyk::StructImageView ClassTuneImage(const Creature* creature)
{
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    return factory ? vyk::StructImageView(factory->GetTuneData(), factory->TuneDataSize()) : vyk::StructImageView();
}

TuneBlockView::TuneBlockView(const vyk::StructImageView& image, const void* block) : m_image(image)
{
    const auto* at = static_cast<const uint8_t*>(block);
    if (at && image.Bytes() && at >= image.Bytes() && at < image.Bytes() + image.Size())
        m_offset = at - image.Bytes();
}
