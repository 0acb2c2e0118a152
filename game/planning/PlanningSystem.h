#pragma once

// What the planner takes from the game's start-up. A build-only run (the switch "-b") is quiet: the planner
// prints no report lines in it. The game object records the switch while it starts.
class PlanningSystem {
public:
    static void SetQuiet(bool quiet) { s_quiet = quiet; }
    static bool IsQuiet() { return s_quiet; }

private:
    static inline bool s_quiet = false;
};

// Whether a planning graph has been built since start-up; paths are planned only then. The graph builder
// sets it.
bool PlanningReady();
void SetPlanningReady(bool ready);
