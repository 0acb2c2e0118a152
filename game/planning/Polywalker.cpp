/*
 * Stores a position and face; a walk ignores its arguments and stays put.
 */
#include "game/planning/Polywalker.h"

void Polywalker::SetPosition(const vyk::Vec3& position, const void* face)
{
    m_position = position;
    m_face = face;
}

vyk::Vec3 Polywalker::Walk(const vyk::Vec3&, uint32_t)
{
    return m_position;
}
