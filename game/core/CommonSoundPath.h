#pragma once

#include "vykSound/core/Listener.h"

// How far a sound travels to the listener through the level: sound does not pass walls, so the length is
// that of the shortest route through the open portals of the common space's cells. Points with no route
// between them are a straight line apart.
class CommonSoundPath : public vyk::SoundPath {
public:
    void Compute(const vyk::Vec3& from, const vyk::Vec3& to) override;
    float Length() const override { return m_length; }

    // The sound manager's path factory: a new path for one sound, owned by the caller.
    static vyk::SoundPath* Create();

private:
    float m_length = 0.0f;
};
