#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/detector/_Sdetectorscript.h"

#include <array>
#include <cstdint>
#include <memory>

class CreatureSensor;

namespace vyk {
class DetectorResultsMsg;
class RenderDevice;
} // namespace vyk

// The engine side of "detectorscript". At its start it asks which sensing events its script handles and
// only then gives itself a creature sensor, for range bands, sight or both; every frame updates the
// sensor, and at most every kEventPeriod seconds its findings become the script's events. What the
// creature's collision volume reports becomes an event at once.
class Sdetectorscript : public _Sdetectorscript {
public:
    static constexpr int32_t kSenseSettingCount = 16;
    // The sense settings a detector starts with; its init record may give all sixteen.
    static constexpr std::array<float, kSenseSettingCount> kDefaultSenseSettings = {
        512.0f, 45.0f, 30.0f, 30.0f, 96.0f, 90.0f, 45.0f, 45.0f, 64.0f, 45.0f, 30.0f, 30.0f, 640.0f, 0.2f, 0.0f, 0.0f};
    // An init record whose first word is this carries the sixteen settings after it.
    static constexpr int32_t kInitRecordHasSettings = 1;
    static constexpr float kSensorRange = 1200.0f;
    static constexpr float kSensorPeriod = 0.25f;
    static constexpr float kEventPeriod = 0.25f;
    // The sensed type of the player, and the mask of it alone.
    static constexpr int32_t kPlayerType = 0;
    static constexpr uint32_t kPlayerOnlyMask = 1;

    explicit Sdetectorscript(vyk::ScriptType* type);
    ~Sdetectorscript() override;

    // The per-frame, draw and detector messages first, then the inherited handling.
    bool HandleMsg(vyk::Msg& msg) override;
    // In place of lighting: the settings, the handled events and the sensor made afresh.
    void SetupLighting(bool flag) override;

    // Whether the script gives the named method a body of its own in at least one state.
    bool HasEventHandler(const char* name) const;
    void Process(float dt);

    const CreatureSensor* Sensor() const { return m_sensor.get(); }
    const std::array<float, kSenseSettingCount>& SenseSettings() const { return m_senseSettings; }

    // Natives: the events' default bodies do nothing.
    void onplayerinrange(scriptwords::NativeSlot<Creature> /*creature*/, float /*distance*/) {}
    void oncreatureinrange(const vyk::String& /*name*/, float /*distance*/) {}
    void oncreatureinsight(const vyk::String& /*name*/, float /*distance*/) {}
    void oncreatureleftsight(const vyk::String& /*name*/, float /*distance*/) {}
    void oncreaturedetected(const vyk::String& /*name*/) {}
    // Without a sensor both do nothing.
    void ClearDistanceMarks();
    void AddDistanceMark(float distance);

private:
    void OnStart();
    // Replaces the defaults by the creature's init record when it says it carries settings and is long
    // enough to hold them all.
    void ReadInitRecord();
    void RaiseSensorEvents();
    void ReportDetectorResults(const vyk::DetectorResultsMsg& msg);
    void DrawDebug(vyk::RenderDevice& device) const;

    float m_eventTimer = 0.0f;
    std::array<float, kSenseSettingCount> m_senseSettings{};
    std::unique_ptr<CreatureSensor> m_sensor;
    bool m_handlesPlayerInRange = false;
    bool m_handlesCreatureInRange = false;
    bool m_handlesCreatureInSight = false;
    bool m_handlesCreatureLeftSight = false;
};
