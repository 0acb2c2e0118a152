/*
 * Keeps the global list of instances that need the manager's attention, and each instance's
 * optional envelope. The flags decide membership: an instance is linked exactly while they are not
 * 0, so each change of a flag links or unlinks to match. Link and Unlink leave the flags to their
 * callers.
 */
#include "vykSound/core/SoundInst.h"

#include "vykSound/core/SoundEnvelope.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

namespace {

SoundInst* g_first = nullptr;
SoundInst* g_last = nullptr;
SoundInst* g_cursor = nullptr;

} // namespace

SoundInst::SoundInst(bool updates) : m_updateStamp(SoundManager::Clock())
{
    if (updates) {
        Link();
        m_flags = kUpdates;
    }
}

SoundInst::~SoundInst()
{
    if (m_flags != 0)
        Unlink();
    DeleteEnvelope();
}

void* SoundInst::operator new(size_t size)
{
    return Alloc(size, AllocKind::SoundInst);
}

void SoundInst::operator delete(void* block)
{
    Free(block);
}

void SoundInst::HandOver()
{
    if (m_flags == 0)
        Link();
    m_flags |= kHandedOver;
}

void SoundInst::StopSoft()
{
    Stop();
}

void SoundInst::SetUpdates(bool updates)
{
    if (updates) {
        if (m_flags == 0)
            Link();
        m_flags |= kUpdates;
        // Time spent without updates must not count towards the next update's dt.
        m_updateStamp = SoundManager::Clock();
        return;
    }
    // Only an instance with no other reason to stay is unlinked: flags 1 become 0 and it leaves,
    // flags 3 become 2 and it stays.
    if ((m_flags & kHandedOver) == 0 && m_flags != 0)
        Unlink();
    m_flags &= ~kUpdates;
}

void SoundInst::TakeBack()
{
    if (m_flags == 0)
        return;
    m_flags &= ~kHandedOver;
    if (m_flags == 0)
        Unlink();
}

void SoundInst::SetEnvelope(float attack, float peak, float decay, float release)
{
    DeleteEnvelope();
    m_envelope = new SoundEnvelope(this, attack, peak, decay, release);
}

void SoundInst::ReleaseEnvelope()
{
    if (m_envelope)
        m_envelope->Release();
}

void SoundInst::DeleteEnvelope()
{
    // The destructor takes the envelope off the global list, so AdvanceAll no longer reaches this
    // instance through it.
    delete m_envelope;
    m_envelope = nullptr;
}

float SoundInst::GetEnvelopeLevel() const
{
    return m_envelope ? m_envelope->Level() : 1.0f;
}

SoundInst* SoundInst::First()
{
    return g_first;
}

SoundInst* SoundInst::Cursor()
{
    return g_cursor;
}

void SoundInst::SetCursor(SoundInst* instance)
{
    g_cursor = instance;
}

void SoundInst::Link()
{
    m_previous = g_last;
    m_next = nullptr;
    (g_last ? g_last->m_next : g_first) = this;
    g_last = this;
}

void SoundInst::Unlink()
{
    // A walk in progress goes on with the next instance instead of a dead one; after the tail,
    // null restarts it at the head.
    if (g_cursor == this)
        g_cursor = m_next;
    (m_previous ? m_previous->m_next : g_first) = m_next;
    (m_next ? m_next->m_previous : g_last) = m_previous;
    m_next = nullptr;
    m_previous = nullptr;
}

} // namespace vyk
