#include "vykInput/channels/ChannelSource.h"

namespace vyk {

namespace {

struct Registry {
    Array<ChannelSource*> sources{AllocKind::VykInput};
    bool dirty = false;
};

// Made by the first source's construction, so that it outlives every source, the shared null source
// included.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// One array serves the level computation of every source; it keeps its storage between uses.
Array<ChannelSource*>& Dependencies()
{
    static Array<ChannelSource*> dependencies{AllocKind::VykInput};
    return dependencies;
}

} // namespace

ChannelSource::ChannelSource()
{
    Registry& registry = TheRegistry();
    registry.sources.Add(this);
    registry.dirty = true;
}

ChannelSource::~ChannelSource()
{
    // Removal keeps the order of the others valid: nothing needs a new sort.
    Array<ChannelSource*>& sources = TheRegistry().sources;
    for (int32_t i = 0; i < sources.Count(); ++i) {
        if (sources[i] == this) {
            sources.RemoveAt(i);
            return;
        }
    }
}

void ChannelSource::Visit(Array<ChannelSource*>&) const {}

void ChannelSource::AppendOnce(Array<ChannelSource*>& sources, ChannelSource* source)
{
    for (ChannelSource* known : sources)
        if (known == source)
            return;
    sources.Add(source);
}

void ChannelSource::ComputeLevel(ChannelSource* source)
{
    Array<ChannelSource*>& inputs = Dependencies();
    inputs.Clear();
    source->Visit(inputs);
    int32_t level = 0;
    for (const ChannelSource* input : inputs)
        if (input->m_level + 1 > level)
            level = input->m_level + 1;
    source->m_level = level;
}

void ChannelSource::Sort()
{
    Array<ChannelSource*>& registry = TheRegistry().sources;
    Array<ChannelSource*> waiting(AllocKind::VykInput);
    waiting.Swap(registry);
    for (ChannelSource* source : waiting)
        source->m_level = 0;

    Array<ChannelSource*> later(AllocKind::VykInput);
    for (int32_t pass = 0; !waiting.IsEmpty(); ++pass) {
        later.Clear();
        for (ChannelSource* source : waiting) {
            ComputeLevel(source);
            if (source->m_level == pass)
                registry.Add(source);
            else
                later.Add(source);
        }
        // A pass that places nothing leaves only cycles and what reads them: their levels grow with
        // every pass and never match, so they go last as they are.
        if (later.Count() == waiting.Count()) {
            for (ChannelSource* source : later)
                registry.Add(source);
            break;
        }
        waiting.Swap(later);
    }
}

void ChannelSource::UpdateAll()
{
    Registry& registry = TheRegistry();
    if (registry.dirty) {
        Sort();
        registry.dirty = false;
    }
    for (int32_t i = 0; i < registry.sources.Count(); ++i)
        registry.sources[i]->Update();
}

const Array<ChannelSource*>& ChannelSource::Registered()
{
    return TheRegistry().sources;
}

bool ChannelSource::SortPending()
{
    return TheRegistry().dirty;
}

NullChannelSource* NullChannelSource::Instance()
{
    static NullChannelSource source;
    return &source;
}

} // namespace vyk
