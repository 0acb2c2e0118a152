#pragma once

#include "vykScene/collision/TargetTest.h"
#include "vykScene/template/StructImage.h"

#include <cstdint>

// The class data of an interactable (its header interactableTune.h): the name its interaction animations
// are found by (word 0), the flag the user keeps (word 1), whether it starts locked (word 2), whether its
// target test places the user (word 3) and that test's tune block (from byte 16). A short image reads 0.
class InteractableTune {
public:
    static constexpr int64_t kTargetTestOffset = 16;

    InteractableTune() = default;
    InteractableTune(const void* image, int32_t size) : m_image(image, size) {}

    // Empty for none.
    const char* Name() const;
    uint8_t Flag() const { return uint8_t(m_image.Word(4)); }
    bool StartsLocked() const { return m_image.Word(8) != 0; }
    bool UsesTargetTest() const { return m_image.Word(12) != 0; }
    // The test the block describes; false, the test untouched, when the image is too short for it.
    bool ReadTargetTest(vyk::TargetTest& test) const;

private:
    vyk::StructImageView m_image;
};

// The class data of a pushable block (its header pushableTune.h): the size of its grid cell (word 0, a float),
// the flag the user keeps (word 1), whether its target test places the user (word 2), the collision mask
// its moves are checked against (word 3) and the test's tune block (from byte 16). A short image reads 0.
class PushableTune {
public:
    static constexpr int64_t kTargetTestOffset = 16;

    PushableTune() = default;
    PushableTune(const void* image, int32_t size) : m_image(image, size) {}

    float CellSize() const { return m_image.Float(0); }
    uint8_t Flag() const { return uint8_t(m_image.Word(4)); }
    bool UsesTargetTest() const { return m_image.Word(8) != 0; }
    uint32_t MoveMask() const { return uint32_t(m_image.Word(12)); }
    bool ReadTargetTest(vyk::TargetTest& test) const;

private:
    vyk::StructImageView m_image;
};
