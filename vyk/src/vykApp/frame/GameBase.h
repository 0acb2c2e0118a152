#pragma once

#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {

class FrameDevice;
class OptionStore;
class ProcessLayer;

// The base of the one game object. The game supplies its name, its option defaults, its start-up and
// shutdown and its main layer; the base runs the main loop over that layer, measures every frame and
// turns the measurement into the next frame's time step, and draws the statistics overlay.
//
// Time steps: the first frame gets 0.1 s; after that each step is the mean of the last six raw frame
// times, where a raw frame time is the measured one (less the layer's excluded time) held to 0 .. 0.07 s.
// The game clock adds up the raw frame times. While the game is inactive the loop only asks the system
// whether to go on: nothing is simulated or drawn, and no clock moves.
class GameBase : public Service<GameBase, AllocKind::Game, "GameBase"> {
public:
    // Makes the system object.
    GameBase();
    // Deletes the layer, if any, and the system object.
    virtual ~GameBase();
    GameBase(const GameBase&) = delete;
    GameBase& operator=(const GameBase&) = delete;

    // Start-up of the whole game after the window exists; false stops the program.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual String Name() = 0;
    virtual String DataPath() = 0;
    // Stores the game's option defaults; every later source of options overrides them.
    virtual void SetConfigDefaults() = 0;
    // Declares the ranges of the main loop's own options on the store, before any source is read, so
    // that a value outside them is refused ("FrameLimit" takes 0 and up, the core's debug flags 0 or 1).
    static void DeclareOptionRanges(OptionStore& options);
    virtual void Deactivate() { m_active = false; }
    virtual void Activate() { m_active = true; }
    // Draws the frame again (when the window asks): the layer's Paint and the statistics.
    virtual void Paint();
    // A new layer, or null, which leaves the main loop out.
    virtual ProcessLayer* CreateMainLayer() = 0;
    // Runs the layer's frame; false ends the loop.
    virtual bool Update(float dt);
    virtual void DrawLayerOverlay();
    // The statistics overlay; it ends the device's frame.
    virtual void DrawStats();

    // The main loop. The integer option "FrameLimit", when above 0, ends it after that many simulated
    // frames (for runs without a player); 0 is no limit.
    void Run();
    void DestroyLayer();
    // Sets the quit flag and tells the device: the loop ends after the current pass, and does not run at
    // all when the flag is set before Run.
    void Quit();
    void SetRenderDevice(FrameDevice* device);
    // Restarts the frame measurement from now.
    void ResetFrameTimer();

    bool IsActive() const { return m_active; }
    bool IsQuitting() const { return m_quit; }
    bool IsRenderingOn() const { return m_renderingOn; }
    void SetRenderingOn(bool on) { m_renderingOn = on; }
    bool IsOverlayOn() const { return m_overlayOn; }
    void SetOverlayOn(bool on) { m_overlayOn = on; }
    ProcessLayer* Layer() const { return m_layer; }
    FrameDevice* RenderDevice() const { return m_renderDevice; }
    // Seconds: the sum of the raw frame times.
    float GameTime() const { return m_gameTime; }
    // The frame rate of the last frame, held to 0.001 .. 10000.
    float Fps() const { return m_fps; }

    // Puts the frame timing back as it is at program start: FrameNumber 2, SmoothedFrameTime 0.01 s and,
    // for the game object when there is one, the raw frame-time ring full of 0.016 s, the frame timer
    // stopped, the statistics clear.
    static void ResetFrameTiming();

private:
    // The frame timer, the raw frame times of the last frames and the statistics' sums and averages.
    struct FrameTiming;

    void MeasureFrame(float* step);
    void PrintStat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintMemoryReport();

    bool m_active = true;
    bool m_quit = false;
    bool m_renderingOn = true;
    bool m_overlayOn = true;
    ProcessLayer* m_layer = nullptr;
    FrameDevice* m_renderDevice = nullptr;
    float m_gameTime = 0.0f;
    float m_fps = 0.0f;
    std::unique_ptr<FrameTiming> m_timing;
};

} // namespace vyk

// Process-wide frame counter: 2 at program start, one more for every simulated frame.
extern uint32_t FrameNumber;
// The time step last handed to the simulation, in seconds; 0.01 at program start.
extern float SmoothedFrameTime;
