/*
 * Reads the name and the target test out of the two tune records, with a fallback for an image
 * that lacks them.
 */
#include "game/world/interact/InteractTune.h"

namespace {

bool ReadBlock(const vyk::StructImageView& image, int64_t offset, vyk::TargetTest& test)
{
    vyk::TargetTestTuneBlock block;
    if (!image.Read(offset, block))
        return false;
    // Only after the read has succeeded, so that a failed read leaves the caller's test as it was.
    test.Reset();
    test.SetFromTune(block);
    return true;
}

} // namespace

const char* InteractableTune::Name() const
{
    const char* name = m_image.Text(0);
    return name ? name : "";
}

bool InteractableTune::ReadTargetTest(vyk::TargetTest& test) const
{
    return ReadBlock(m_image, kTargetTestOffset, test);
}

bool PushableTune::ReadTargetTest(vyk::TargetTest& test) const
{
    return ReadBlock(m_image, kTargetTestOffset, test);
}
