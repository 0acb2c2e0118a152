#pragma once

#include <cstdint>

namespace vyk {

// One pending event of an attribute in an effect or a particle: the attribute's index and the time it
// falls due.
struct EffectEventNode {
    int32_t id;
    float time;
    EffectEventNode* next;
};

// The pending events of an effect or a particle, earliest first, and the free nodes they are made of. The
// nodes belong to the record that holds the queue (they lie after it in its block); a queue never
// allocates, so an event scheduled while no node is free is dropped.
struct EffectEventQueue {
    // Hands a node to the free list.
    void AddFree(EffectEventNode* node)
    {
        node->next = free;
        free = node;
    }
    // Queues the event after every pending one whose time is not later, so that equal times keep their
    // order of scheduling; false when no node was free and the event was dropped.
    bool Schedule(int32_t id, float time);
    // The earliest event, or null.
    EffectEventNode* Head() const { return pending; }
    // Gives the earliest event's node back to the free list.
    void PopHead();
    // Gives every pending event's node back to the free list.
    void Clear();

    EffectEventNode* pending = nullptr;
    EffectEventNode* free = nullptr;
};

} // namespace vyk
