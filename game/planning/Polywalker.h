#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

// A walker over the planner's face graph. Without a planner it keeps the position it was given: a walk
// reaches nowhere but where the walker stands.
class Polywalker {
public:
    Polywalker() = default;

    // The walker stands at the position, on the face (null for none).
    void SetPosition(const vyk::Vec3& position, const void* face);
    // Walks from the current face toward the target with the flags; returns the position reached.
    vyk::Vec3 Walk(const vyk::Vec3& target, uint32_t flags);

    // Without a planner no walker walks: movers place themselves.
    bool IsWalking() const { return false; }
    const vyk::Vec3& Position() const { return m_position; }
    const void* Face() const { return m_face; }

private:
    vyk::Vec3 m_position;
    const void* m_face = nullptr;
};
