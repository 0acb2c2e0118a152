#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/debug/ConsoleKeys.h"

#include <cstdint>

namespace vyk {

// The digital state of a channel in one frame, a set of these bits (the bits the console keys read).
// Released comes only with up and pressed only with down; a reader tests single bits: a fresh press is
// DigitalPressed, holding is DigitalDown. A channel that a source does not know reads DigitalUp and
// analog 0.0, unless the source says otherwise.
enum DigitalState : int32_t {
    DigitalUp = static_cast<int32_t>(kChannelUp),
    DigitalDown = static_cast<int32_t>(kChannelDown),
    DigitalReleased = static_cast<int32_t>(kChannelReleased),
    DigitalPressed = static_cast<int32_t>(kChannelPressed),
};

// The base of everything that offers numbered input channels. Every source is in one process-wide
// registry from the end of its construction to the start of its destruction; once per frame UpdateAll
// updates them all, each after the sources it reads (its Visit), so that a chain of sources settles
// within one frame. Main thread only. Channel numbers are never negative.
class ChannelSource {
public:
    ChannelSource();
    virtual ~ChannelSource();
    ChannelSource(const ChannelSource&) = delete;
    ChannelSource& operator=(const ChannelSource&) = delete;

    // The DigitalState bits of a channel this frame.
    virtual int32_t Digital(int32_t channel) const = 0;
    virtual float Analog(int32_t channel) const = 0;
    // Called once per frame by UpdateAll.
    virtual void Update() = 0;
    // Appends (AppendOnce) every source this one reads. The base reads none.
    virtual void Visit(Array<ChannelSource*>& sources) const;

    // The update level the last Sort gave: 0 for a source that reads none, else one more than the
    // highest level among its inputs.
    int32_t Level() const { return m_level; }

    // Re-sorts the registry when a source was added since the last sort, then calls Update of every
    // registered source in registry order: one pass, one call per source.
    static void UpdateAll();
    // Orders the registry level by level: sources that read none first, then each source after every
    // source it reads; sources of one level keep their relative order. Sources in a dependency cycle,
    // and those reading them, never reach a level of their own: they go last, in their old order, and
    // are still updated every frame.
    static void Sort();
    // Sets the source's level from its inputs' current levels.
    static void ComputeLevel(ChannelSource* source);
    // Appends the source unless the array already holds it.
    static void AppendOnce(Array<ChannelSource*>& sources, ChannelSource* source);

    // The registered sources in update order.
    static const Array<ChannelSource*>& Registered();
    // Whether a source registered since the last sort.
    static bool SortPending();

private:
    int32_t m_level = 0;
};

// The source of every input that was never set: each channel reads up, analog 0.0. One shared instance,
// so that no source ever holds a null input.
class NullChannelSource : public ChannelSource {
public:
    static NullChannelSource* Instance();

    int32_t Digital(int32_t) const override { return DigitalUp; }
    float Analog(int32_t) const override { return 0.0f; }
    void Update() override {}

    // The shared instance when source is null, else source.
    static ChannelSource* OrNull(ChannelSource* source) { return source ? source : Instance(); }
};

} // namespace vyk
