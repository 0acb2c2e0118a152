#pragma once

#include <cstdint>

struct RoutePoint;

// What the planner takes from the game's start-up. A build-only run (the switch "-b") is quiet: the planner
// prints no report lines in it. The game object records the switch while it starts.
class PlanningSystem {
public:
    // The module's start-up, once the stream manager is up: the shared route-point tags, then the planning
    // manager, which becomes the loader of planning files and the regions' source of planning data.
    static void Init();
    // Takes the manager down, then the tags.
    static void Shutdown();
    // The shared tag (kind, no point flags, no name) of kind 0, 1, 3 or 4; null for another kind or while
    // the module is down.
    static const RoutePoint* Tag(uint8_t kind);

    static void SetQuiet(bool quiet) { s_quiet = quiet; }
    static bool IsQuiet() { return s_quiet; }

private:
    static inline bool s_quiet = false;
};

// Whether a planning graph has been built since start-up; paths are planned only then. The graph builder
// sets it.
bool PlanningReady();
void SetPlanningReady(bool ready);
