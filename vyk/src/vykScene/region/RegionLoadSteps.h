#pragma once

#include <cstdint>
#include <memory>

class RegionDBase;

namespace vyk {

class Space;
class String;

// The stepped load of one region as the region manager drives it: Step does one small piece of work and
// answers whether there is more; once it answers false the load is over and Region holds its result.
class RegionLoadSteps {
public:
    virtual ~RegionLoadSteps() = default;

    virtual bool Step() = 0;
    // The loaded region, owned by the manager's registry; null when the load failed.
    virtual RegionDBase* Region() const = 0;
    // Hands the phases whose slowest step overran the frame budget to the debug report.
    virtual void ReportSlowPhases() const {}
};

// Makes the load of a region: its normalised name, its space (null for the common space), and whether its
// bigfile was read already.
using RegionLoadMaker = std::unique_ptr<RegionLoadSteps> (*)(const String& name, Space* space, bool preloaded);

} // namespace vyk
