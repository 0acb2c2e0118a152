#pragma once

#include "vykApp/frame/ProcessLayer.h"
#include "vykMain/layer/FrameProfile.h"
#include "vykRender/texture/Pixmap.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/world/Light.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/ConsoleKeys.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <memory>

class CreatureFactory;

namespace vyk {

class FrameDevice;
class InputChannels;
class Package;
namespace Debug {
class Table;
}

// One of the main layer's default directed lights: direction (the light normalises it), ambient
// contribution and colour, RGBA.
struct DefaultLight {
    Vec4 direction;
    Vec4 ambient;
    Vec4 color;
};

// The in-game layer, on top of every engine module: Init prepares the in-game state (creature registries,
// shared resources, the three always-loaded script packages, the default lights, the creature debug view),
// Update runs one whole simulation frame by calling the managers below it in a fixed order, each phase
// timed into the frame profile, and Draw draws it. It handles the pause, single-step, freeze and
// debug-console keys of the common input channels. What only the game can answer (its pause flags, its
// camera views, its 2D UI stack) it asks of the game's hook.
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
    // A new directed light of the table's entry (0 to kLightCount - 1), which Draw gives the device before
    // the views draw the world.
    static RefCountPtr<DirectedLight> MakeDefaultLight(int32_t index);

    MainLayer();
    ~MainLayer() override;

    // False without the game object's render device: the caller then deletes the layer.
    bool Init();
    void Update(float t) override;
    bool IsFinished() override;
    void Draw() override;
    // Shows the debug messages without ageing them, then draws.
    void Paint() override;
    // The behaviour names every level has, in registration order, with their creators; null for a name
    // whose class the game registers later, which then keeps the name without a creator.
    struct CommonBehavior {
        const char* name;
        BehaviorCreator creator;
    };
    static const CommonBehavior kCommonBehaviors[];
    static constexpr int32_t kCommonBehaviorCount = 14;
    void RegisterCommonFactories();
    // The debug console's keys; true when one was used.
    bool HandleConsoleKeys();

    bool IsFrozen() const { return m_frozen; }
    // Seconds of simulated time: set to 0 by Init, advanced by each frame's step after slow motion and
    // before time scaling.
    float LayerClock() const { return m_layerClock; }
    // The number of creatures the last frame's creature step processed.
    int32_t ProcessedCreatureCount() const { return m_processedCreatureCount; }
    FrameProfile& Profile() { return m_profile; }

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

    void LoadStartupPackages();
    bool IsPressed(int32_t channel) const;
    bool IsReleased(int32_t channel) const;
    bool StepPressed() const { return IsPressed(kStepChannel1) || IsPressed(kStepChannel2); }
    // The pause, unpause and single-step keys at the start of the input phase.
    void HandlePauseKeys();
    void DrawSoundDisplays();

    // The game object's device, which every frame ends in; taken by Init.
    FrameDevice* m_renderDevice = nullptr;
    Array<RefCountPtr<Package>> m_packages{AllocKind::Game};
    std::unique_ptr<Debug::Table> m_creatureView;
    RefCountPtr<Pixmap> m_defaultPixmap;
    // Held from the start to the teardown, which lets it go before the classes are removed.
    RefCountPtr<CreatureFactory> m_levelKeeperClass;
    RefCountPtr<DirectedLight> m_lights[kLightCount];
    FrameProfile m_profile;
    ConsoleKeyHandler m_consoleKeys{*this};
    float m_layerClock = 0.0f;
    int32_t m_processedCreatureCount = 0;
    bool m_frozen = false;
};

} // namespace vyk
