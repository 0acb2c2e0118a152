/*
 * Moves nodes between a free list and a time-sorted pending list by relinking them.
 */
#include "vykRender/effect/EffectEventQueue.h"

namespace vyk {

bool EffectEventQueue::Schedule(int32_t id, float time)
{
    EffectEventNode* node = free;
    if (!node)
        return false;
    free = node->next;
    node->id = id;
    node->time = time;
    EffectEventNode** link = &pending;
    // With times 1, 2 and 3 pending, a new 2 goes in just before the 3.
    while (*link && (*link)->time <= time)
        link = &(*link)->next;
    node->next = *link;
    *link = node;
    return true;
}

void EffectEventQueue::PopHead()
{
    if (EffectEventNode* node = pending) {
        pending = node->next;
        AddFree(node);
    }
}

void EffectEventQueue::Clear()
{
    while (pending)
        PopHead();
}

} // namespace vyk
