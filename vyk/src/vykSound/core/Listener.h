#pragma once

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

namespace vyk {

// The ear in the world: its transform and the inverse that takes world points into its own frame.
// A listener is on the sound manager's listener list from its construction to its destruction; the
// game camera owns the one listener, and sounds are placed only while there is exactly one.
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void SetTransform(const Matrix& world);
    const Matrix& Transform() const { return m_world; }
    // The translation of the transform; the origin for a transform without one.
    Vec3 Position() const;
    // The point in the listener's frame.
    Vec3 ToListenerSpace(const Vec3& point) const;

private:
    Matrix m_world;
    Matrix m_inverse;
};

// The route of a sound to the listener, whose length is the distance the sound is heard over.
class SoundPath {
public:
    virtual ~SoundPath() = default;
    virtual void Compute(const Vec3& from, const Vec3& to) = 0;
    virtual float Length() const = 0;
};

// The straight line.
class DefaultSoundPath : public SoundPath {
public:
    void Compute(const Vec3& from, const Vec3& to) override;
    float Length() const override { return m_length; }

private:
    float m_length = 0.0f;
};

} // namespace vyk
