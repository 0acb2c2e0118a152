#pragma once

// What a region keeps of the game's route planning. The engine only holds the record and tells it when the
// region goes; what it holds and how it is saved are the game's.
class RegionPlanningData {
public:
    virtual ~RegionPlanningData() = default;
    // The region is being unloaded: keep what must outlive it and free the rest. The region deletes the
    // record afterwards.
    virtual void Dump() = 0;
};
