/*
 * Registers the listener with the sound manager for its lifetime, caches its transform with the
 * inverse, and measures straight-line sound distances.
 */
#include "vykSound/core/Listener.h"

#include "vykSound/core/SoundManager.h"

namespace vyk {

Listener::Listener()
{
    if (SoundManager* manager = SoundManager::Instance())
        manager->AddListener(this);
}

Listener::~Listener()
{
    if (SoundManager* manager = SoundManager::Instance())
        manager->RemoveListener(this);
}

void Listener::SetTransform(const Matrix& world)
{
    // Both matrices change together here, since ToListenerSpace relies on the stored inverse
    // matching m_world.
    m_world = world;
    // A singular transform inverts to the identity.
    m_world.Inverted(&m_inverse);
}

Vec3 Listener::Position() const
{
    Vec3 position;
    m_world.GetTranslation(&position);
    return position;
}

Vec3 Listener::ToListenerSpace(const Vec3& point) const
{
    Vec3 local;
    m_inverse.Transform(&local, point);
    return local;
}

void DefaultSoundPath::Compute(const Vec3& from, const Vec3& to)
{
    Vec3 difference;
    difference.Subtract(to, from);
    // Length() returns this stored value until the next Compute, and 0 before the first.
    m_length = difference.Length();
}

} // namespace vyk
