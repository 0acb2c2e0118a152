/*
 * Reads a creature class's tune data by byte offset through a bounded image view. MonsterTune adds
 * a block's base from MonsterTuneLayout to a field offset, while TuneBlockView turns a block's
 * address into such an offset once and keeps it. ClassTuneImage supplies the view for a live
 * creature. ReadShadowDescription takes its offsets from the caller, so it isn't tied to one
 * record layout.
 */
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
    // Each index is checked by itself: class 0 with level 5 would otherwise land on class 1, level
    // 0.
    if (weaponClass < 0 || weaponClass >= kSoundClasses || hitLevel < 0 || hitLevel >= kSoundLevels)
        return nullptr;
    // Class 2, level 3 is name 13, at byte 4 + 4 * 13 = 56 of the block.
    const int32_t offset = ReactionBlock::kHitSounds + 4 * (weaponClass * kSoundLevels + hitLevel);
    return Text(MonsterTuneLayout::kReaction, offset);
}

int32_t MonsterTune::HighlightCount(bool target) const
{
    // The stored count goes through RowCount together with its entry slot, and that result is the
    // bound HighlightAt tests against.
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
    // The end address is excluded: a 100-byte image accepts offsets 0 to 99. For any other address
    // m_offset stays -1, which makes the accessors return zeros and null.
    if (at && image.Bytes() && at >= image.Bytes() && at < image.Bytes() + image.Size())
        m_offset = at - image.Bytes();
}

namespace {

// Byte offsets of the model shadow's fields from the start of a shadow description: four bytes each, the
// model's name a pointer slot.
namespace ShadowField {
constexpr int32_t kModelName = 16;
constexpr int32_t kMaxDistance = 20;
constexpr int32_t kFadeStart = 28;
constexpr int32_t kScaleHeight = 36;
constexpr int32_t kAlphaHeight = 40;
constexpr int32_t kMaxSlope = 44;
constexpr int32_t kSizeXBase = 52;
constexpr int32_t kSizeXFactor = 56;
constexpr int32_t kSizeYBase = 60;
constexpr int32_t kSizeYFactor = 64;
constexpr int32_t kAlphaTolerance = 68;
constexpr int32_t kScaleTolerance = 72;
constexpr int32_t kHeadingTolerance = 76;
constexpr int32_t kAnchorBone = 80;
} // namespace ShadowField

} // namespace

vyk::CreatureShadowDesc ReadShadowDescription(const vyk::StructImageView& image, int64_t offset, int64_t kindOffset)
{
    using namespace ShadowField;
    vyk::CreatureShadowDesc desc;
    // The kind has an offset of its own because it need not lie inside the description.
    desc.kind = image.Word(kindOffset);
    vyk::ModelShadowParams& p = desc.params;
    p.modelName = image.Text(offset + kModelName);
    p.maxDistance = image.Float(offset + kMaxDistance);
    p.fadeStart = image.Float(offset + kFadeStart);
    p.scaleHeight = image.Float(offset + kScaleHeight);
    p.alphaHeight = image.Float(offset + kAlphaHeight);
    p.maxSlopeDegrees = image.Float(offset + kMaxSlope);
    p.sizeXBase = image.Float(offset + kSizeXBase);
    p.sizeXFactor = image.Float(offset + kSizeXFactor);
    p.sizeYBase = image.Float(offset + kSizeYBase);
    p.sizeYFactor = image.Float(offset + kSizeYFactor);
    p.alphaTolerance = image.Float(offset + kAlphaTolerance);
    p.scaleTolerance = image.Float(offset + kScaleTolerance);
    p.headingToleranceDegrees = image.Float(offset + kHeadingTolerance);
    p.anchorBone = image.Word(offset + kAnchorBone);
    return desc;
}
