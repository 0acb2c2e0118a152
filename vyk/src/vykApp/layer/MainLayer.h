#pragma once

#include "vykApp/frame/ProcessLayer.h"
#include "vykApp/layer/MainLayerServices.h"
#include "vykSys/debug/ConsoleKeys.h"

#include <cstdint>

class GameSpecificBase;

namespace vyk {

// The in-game layer: Init prepares the in-game state (creature registries, shared resources, the three
// always-loaded script packages, the default lights, the creature debug view), Update runs one whole
// simulation frame in a fixed order of services, each timed into the frame profile, and Draw draws it.
// It handles the pause, single-step, freeze and debug-console keys of the common input channels.
// Every service outside the application frame is reached through the MainLayerServices given at
// construction (not owned; it must outlive the layer).
class MainLayer : public ProcessLayer {
public:
    // The common input channels the layer reads.
    enum Channel : int32_t {
        kPauseChannel = 0,
        kUnpauseChannel = 3,
        kPauseToggle1 = 9,
        kPauseToggle2 = 10,
        kStepChannel1 = 11,
        kStepChannel2 = 12,
        kDeviceKeyChannel = 13,
        kFreezeChannel = 15,
        kExitChannel = 44,
    };
    static constexpr float kSlowMotionFactor = 0.25f;
    static constexpr int32_t kLightCount = 4;
    static const DefaultLight kDefaultLights[kLightCount];

    explicit MainLayer(MainLayerServices& services);
    ~MainLayer() override;

    // False without a render device: the caller then deletes the layer.
    bool Init();
    void Update(float t) override;
    bool IsFinished() override;
    void Draw() override;
    // Shows the debug messages without ageing them, then draws.
    void Paint() override;
    // The behaviour creators every level has, in registration order.
    static const char* const kCommonBehaviors[];
    static constexpr int32_t kCommonBehaviorCount = 14;
    void RegisterCommonFactories();
    // The debug console's keys; true when one was used.
    bool HandleConsoleKeys();

    bool IsFrozen() const { return m_frozen; }

private:
    // The console keys, with what the layer does when the console opens from the pad or closes.
    class ConsoleKeyHandler : public ConsoleKeys {
    public:
        explicit ConsoleKeyHandler(MainLayer& layer) : m_layer(layer) {}

    protected:
        void OnOpenedFromPad() override;
        void OnClosed() override;

    private:
        MainLayer& m_layer;
    };

    bool IsPressed(int32_t channel) const;
    bool IsReleased(int32_t channel) const;
    bool StepPressed() const { return IsPressed(kStepChannel1) || IsPressed(kStepChannel2); }

    MainLayerServices& m_services;
    MainLayerServices* m_previousServices = nullptr;
    ConsoleKeyHandler m_consoleKeys{*this};
    bool m_initialised = false;
    bool m_frozen = false;
};

} // namespace vyk
