#pragma once

#include <cstdint>

class Creature;

// A camera that rides on one of a creature's bone-camera channels (channel 0x1000 | index of its
// animation). The creature makes one for each channel its animation answers, owns it and advances it with
// its frame time while it processes. The camera code registers the maker of its bone cameras; until it
// does, a bone camera is this base, which keeps its creature and index and follows nothing.
class BoneCamera {
public:
    using Maker = BoneCamera* (*)(Creature* creature, int32_t index);

    BoneCamera(Creature* creature, int32_t index) : m_creature(creature), m_index(index) {}
    virtual ~BoneCamera() = default;
    BoneCamera(const BoneCamera&) = delete;
    BoneCamera& operator=(const BoneCamera&) = delete;

    // dt: the creature's time step, seconds.
    virtual void Advance(float /*dt*/) {}

    Creature* GetCreature() const { return m_creature; }
    int32_t Index() const { return m_index; }

    // A new camera with the allocation kind "TQCommon", from the registered maker or the base.
    static BoneCamera* Make(Creature* creature, int32_t index);
    // Null puts the base back.
    static void SetMaker(Maker maker) { s_maker = maker; }

private:
    static inline Maker s_maker = nullptr;

    Creature* m_creature;
    int32_t m_index;
};
