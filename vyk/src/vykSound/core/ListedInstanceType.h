#pragma once

#include "vykSound/core/RoundRobinList.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/core/SoundType.h"
#include "vykSys/containers/Array.h"

namespace vyk {

// A sound type that keeps its instances of class Inst on two lists, the playing ones and the ones waiting
// to start, and looks at a few of each every frame, round robin. An instance is on one list at most; it
// leaves its list when it stops.
template <class Inst>
class ListedInstanceType : public SoundType {
public:
    const Array<Inst*>& Playing() const { return m_playing.Items(); }
    const Array<Inst*>& Waiting() const { return m_waiting.Items(); }

    // Waiting instances too: one that starts later starts silenced.
    void SetGroupPaused(bool paused, SoundGroup* group) override
    {
        for (const Array<Inst*>* list : {&m_playing.Items(), &m_waiting.Items()}) {
            Array<Inst*> copy = *list;
            for (Inst* instance : copy)
                if (instance->Parent() && group->Contains(instance->Parent()))
                    instance->SetPaused(paused);
        }
    }
    void StopAll() override
    {
        while (!m_playing.IsEmpty() || !m_waiting.IsEmpty())
            (m_playing.IsEmpty() ? m_waiting.First() : m_playing.First())->Stop();
    }

protected:
    using Cursor = typename RoundRobinList<Inst>::Cursor;

    ListedInstanceType(const char* name, Cursor playingCursor)
        : SoundType(name), m_playing(AllocKind::Sound, playingCursor), m_waiting(AllocKind::Sound, Cursor::kNextToVisit)
    {
    }

    RoundRobinList<Inst> m_playing;
    RoundRobinList<Inst> m_waiting;
};

} // namespace vyk
