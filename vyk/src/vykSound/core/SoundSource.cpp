/*
 * Keeps a tree of sound sources in which groups combine their own values with their parent's and
 * hand the result down. A setter stores its value and calls the source's own OnChange with the
 * parent's record; a group recombines the parts concerned into m_params and passes that record on
 * to its children. AddChild and RemoveChild keep a child's m_parent and the group's child list in
 * step, and both destructors undo the link from their side.
 */
#include "vykSound/core/SoundSource.h"

#include "vykSound/core/SoundManager.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>

namespace vyk {

namespace {

float Crop(float value, float low, float high)
{
    return std::clamp(value, low, high);
}

} // namespace

const SoundParams& SoundParams::Default()
{
    static const SoundParams kDefault;
    return kDefault;
}

SoundSource::~SoundSource()
{
    if (m_parent)
        m_parent->RemoveChild(this);
}

const SoundParams& SoundSource::ParentParams() const
{
    return m_parent ? m_parent->Params() : SoundParams::Default();
}

void SoundSource::SetVolume(float volume)
{
    m_volume = Crop(volume, 0.0f, 1.0f);
    OnChange(SoundChange::Volume, ParentParams());
}

void SoundSource::SetPitch(float semitones)
{
    m_pitch = Crop(semitones, kSoundMinPitch, kSoundMaxPitch);
    OnChange(SoundChange::Pitch, ParentParams());
}

void SoundSource::SetPan(float pan)
{
    m_pan = Crop(pan, -1.0f, 1.0f);
    OnChange(SoundChange::Pan, ParentParams());
}

void SoundSource::SetReverb(float reverb)
{
    m_reverb = Crop(reverb, 0.0f, 1.0f);
    OnChange(SoundChange::Reverb, ParentParams());
}

// Nothing in this class clears the flag again, so a source once positioned stays positional.
void SoundSource::SetPosition(const Vec3& position)
{
    m_position = position;
    m_positional = true;
    OnChange(SoundChange::Position, ParentParams());
}

void SoundSource::SetMaxDistance(float distance)
{
    m_maxDistance = distance;
    OnChange(SoundChange::MaxDistance, ParentParams());
}

SoundGroup::SoundGroup(const Symbol& name) : m_children(AllocKind::SoundInst), m_name(name) {}

// Children are detached, not deleted. Their m_parent must be cleared, or their own destructors
// would call RemoveChild on a dead group.
SoundGroup::~SoundGroup()
{
    for (SoundSource* child : m_children)
        child->m_parent = nullptr;
    m_children.Clear();
}

void* SoundGroup::operator new(size_t size)
{
    return Alloc(size, AllocKind::SoundInst);
}

void SoundGroup::operator delete(void* block)
{
    Free(block);
}

void SoundGroup::OnChange(SoundChange kind, const SoundParams& parent)
{
    const bool all = kind == SoundChange::All;
    // With parent volume 0.5 and own volume 0.5 the children read 0.25. Muting writes 0 here and
    // leaves Volume() alone, so unmuting can rebuild the product.
    if (all || kind == SoundChange::Volume)
        m_params.volume = m_muted ? 0.0f : parent.volume * Volume();
    // A parent at 30 and an own pitch of 12 give 42, cropped to 36.
    if (all || kind == SoundChange::Pitch)
        m_params.pitch = Crop(parent.pitch + Pitch(), kSoundMinPitch, kSoundMaxPitch);
    if (all || kind == SoundChange::Pan)
        m_params.pan = Crop(parent.pan + Pan(), -1.0f, 1.0f);
    if (all || kind == SoundChange::Position) {
        m_params.position = parent.position;
        m_params.position += Position();
    }
    if (all || kind == SoundChange::MaxDistance)
        m_params.maxDistance = parent.maxDistance + MaxDistance();
    // Reverb is not combined: each instance reads it from its own record.
    for (int32_t i = 0; i < m_children.Count(); ++i)
        m_children[i]->OnChange(kind, m_params);
}

// The source must not be this group or an ancestor of it, since OnChange would then recurse round
// the loop without end.
void SoundGroup::AddChild(SoundSource* source)
{
    if (source->m_parent)
        source->m_parent->RemoveChild(source);
    m_children.Add(source);
    source->m_parent = this;
    source->OnChange(SoundChange::All, m_params);
}

void SoundGroup::RemoveChild(SoundSource* source)
{
    m_children.RemoveFirst(source);
    // A source that belongs to another group keeps that parent.
    if (source->m_parent == this)
        source->m_parent = nullptr;
}

bool SoundGroup::Contains(const SoundSource* source) const
{
    if (source == this)
        return true;
    for (SoundSource* child : m_children) {
        if (const SoundGroup* group = child->AsGroup(); group && group->Contains(source))
            return true;
        // Finds a source that is no group; a group child has already compared itself in its own
        // Contains.
        if (child == source)
            return true;
    }
    return false;
}

void SoundGroup::SetMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    OnChange(SoundChange::Volume, ParentParams());
}

void SoundGroup::SetPaused(bool paused)
{
    m_paused = paused;
    if (SoundManager* manager = SoundManager::Instance())
        manager->SetGroupPaused(paused, m_name);
}

} // namespace vyk
