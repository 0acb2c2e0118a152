/*
 * Copies and destroys the message fields that default member-wise handling would not serve: a
 * matrix copied by its kind, and an owned trajectory.
 */
#include "game/messages/GameMsgFields.h"

#include "game/messages/Trajectory.h"

#include <cstring>

void CopyMatrixByKind(const vyk::Matrix& from, vyk::Matrix& to)
{
    // Linear copies 3 rows of 3 floats, affine 4 of 3, full 4 of 4; another kind copies no row,
    // only the kind.
    int32_t rows = 0;
    if (from.kind == vyk::Matrix::kLinear)
        rows = 3;
    else if (from.kind == vyk::Matrix::kAffine || from.kind == vyk::Matrix::kFull)
        rows = 4;
    // Column 3 means something in a full matrix alone.
    const size_t columns = from.kind == vyk::Matrix::kFull ? 4 : 3;
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(to.m[row], from.m[row], sizeof(float) * columns);
    to.kind = from.kind;
}

GameMsgFields<8>& GameMsgFields<8>::operator=(const GameMsgFields& other)
{
    if (this == &other)
        return *this;
    // Listed by hand, and the copy constructor comes through here too, so a new field must be
    // added or copies lose it.
    active = other.active;
    attackClass = other.attackClass;
    param = other.param;
    attackId = other.attackId;
    impact = other.impact;
    strength = other.strength;
    attacker = other.attacker;
    weapon = other.weapon;
    blockTrack = other.blockTrack;
    hasTransform = other.hasTransform;
    CopyMatrixByKind(other.transform, transform);
    reach = other.reach;
    boneA = other.boneA;
    boneB = other.boneB;
    param4 = other.param4;
    answer = other.answer;
    unblocked = other.unblocked;
    return *this;
}

GameMsgFields<34>::~GameMsgFields()
{
    // Null once a behaviour has taken the trajectory, and deleting null does nothing.
    delete trajectory;
}
