/*
 * Joins two reels by walking their key-sorted indexes side by side twice, first to count the
 * merged entries and then to copy them. The copied entries are constants or pointers to the
 * sources' channel objects, so the references in m_base and m_layered must last as long as the
 * merged index is used.
 */
#include "vykAnim/reel/MultiAnimReel.h"

#include "vykSys/text/String.h"

#include <algorithm>

namespace vyk {

namespace {

Symbol JoinedName(const AnimReel& base, const AnimReel& layered)
{
    return Symbol::FromString(base.GetName() + "+" + layered.GetName().CText());
}

} // namespace

MultiAnimReel::MultiAnimReel(AnimReel* base, AnimReel* layered, AnimReelRegistry* owner)
    : AnimReel(JoinedName(*base, *layered), owner), m_base(base), m_layered(layered)
{
    m_framesPerSecond = base->GetFramesPerSecond();
    m_frameCount = uint16_t(std::min(base->GetFrameCount(), layered->GetFrameCount()));
    m_labels = base->GetLabels();

    const ChannelIndexEntry* a = base->GetIndex();
    const ChannelIndexEntry* b = layered->GetIndex();
    const int32_t countA = base->GetChannelCount();
    const int32_t countB = layered->GetChannelCount();
    int32_t merged = 0;
    // Keys 1, 3, 5 under 3, 4 count as 4: the shared 3 steps both indexes but counts once.
    for (int32_t i = 0, j = 0; i < countA || j < countB; ++merged) {
        if (j == countB || (i < countA && a[i].key < b[j].key)) {
            ++i;
        } else {
            if (i < countA && a[i].key == b[j].key)
                ++i;
            ++j;
        }
    }
    // Counts of both reels fit 16 bits, but their merge may not; channels past the limit are dropped.
    merged = std::min(merged, int32_t(UINT16_MAX));
    AllocObjectBlock(merged, 0);
    int32_t out = 0;
    for (int32_t i = 0, j = 0; out < merged; ++out) {
        // Must choose as the counting pass does, or merged would not match the entries left to
        // copy.
        if (j == countB || (i < countA && a[i].key < b[j].key)) {
            m_index[out] = a[i++];
        } else {
            if (i < countA && a[i].key == b[j].key)
                ++i;
            m_index[out] = b[j++];
        }
    }
    Register();
}

float MultiAnimReel::GetDuration() const
{
    // A count of 60 frames caps the duration at about 2 seconds.
    return std::min(ChannelDuration(), float(m_frameCount) * 0.0333333f);
}

} // namespace vyk
