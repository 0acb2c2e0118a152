#pragma once

#include "vykRender/device/DebugLineQueue.h"
#include "vykRender/device/DrawStats.h"
#include "vykRender/device/FogSettings.h"
#include "vykRender/device/RenderCounters.h"
#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTextDevice.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimationInst;
class FullScreenFx;
class DeviceLight;
class Matrix;
class Pixmap;
class RenderContext;
class RenderItem;
class RenderModelBuilder;
class ShadowVolume;
class Skeleton;
class SpriteBuilder;
class TextRenderer;
class Viewport;
struct ImageDescription;
struct TiledVertex;

// A texture whose sides were not powers of two, and the power-of-two size the device scaled it to.
struct TextureResize {
    Symbol name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pow2Width = 0;
    int32_t pow2Height = 0;
};

// The one object all drawing goes through: the frame cycle, the view and its camera, world transforms,
// lights and fog, debug text and lines, and the factories of pixmaps, render contexts and shadow volumes.
// Concrete devices implement the pure operations; every other one has a neutral default. The program's
// device is installed with SetInstance and is then also the debug console's text device; code that may
// run without a device tests Instance() for null. Colours are r, g, b, a in 0 to 1.
class RenderDevice : public DebugTextDevice, public Installed<RenderDevice> {
public:
    // The logical display, whatever the size of the picture: pixel operations and orthographic views
    // use it.
    static constexpr int32_t kLogicalWidth = 640;
    static constexpr int32_t kLogicalHeight = 480;
    // Unit screen coordinates (menus, captions) map 0..1 onto a grid of this size.
    static constexpr float kUnitGridWidth = 320.0f;
    static constexpr float kUnitGridHeight = 240.0f;
    // The texture-resize report, in the user's data folder.
    static constexpr const char* kTextureResizeReport = "texture_resize.txt";
    // A line of the report is cut to this many characters, its line end included.
    static constexpr int32_t kReportLineSize = 256;

    // Installs the device (or null) as the program's device and as the current debug text device. Not
    // owned.
    static void SetInstance(RenderDevice* device);

    // Registers "Render Device" with the debug manager and its timing instance, when they exist.
    RenderDevice();
    // Deletes the builders, leaves the debug manager and the time database, and uninstalls the device
    // when it is installed.
    ~RenderDevice() override;

    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // Frame cycle. Init takes the display wanted; concrete devices may take it from their settings
    // instead. RequestDisplaySize asks for a new size, which takes effect at a later frame.
    // GetDisplaySize (of DebugTextDevice) answers the display size.
    virtual bool Init(int32_t width, int32_t height, int32_t colorBits, int32_t depthBits, bool fullScreen) = 0;
    virtual void Shutdown() = 0;
    virtual void RequestDisplaySize(int32_t width, int32_t height) = 0;
    virtual void BeginFrame() = 0;
    // The world draw found the camera's cells and starts drawing them.
    virtual void BeginWorldDraw() {}
    virtual void EndFrame() = 0;
    // The device's own debug key, which the main layer passes on when the common key for it is pressed;
    // true when the device used it. The PC device has none.
    virtual bool DebugKeyHook() { return true; }
    // Red, green, blue.
    virtual void SetBackgroundColor(const Vec3& color);

    // Debug text, formatted and cut to kLineSize - 1 characters. PrintAt and PrintAtColor are those of
    // DebugTextDevice: at the text renderer's coordinates (-1 to 1 across the screen, y up), in white
    // and in (red, green, blue, 1). Pixel positions are on a grid of 1280 by 960 from the top-left
    // corner; PrintAtPixelColor measures x from the centre of the screen. PrintLine writes the next line
    // of the debug text column.
    void PrintAtWorld(const Vec3& point, const Vec4& color, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void PrintAtPixelColor(int32_t x, int32_t y, float red, float green, float blue, const char* format, ...)
        __attribute__((format(printf, 7, 8)));
    void PrintAtPixel(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Debug shapes in world space. A line list joins its points in pairs, a strip joins each point to
    // the next. Screen lines run in -1..1 with z 0. A cone's placement puts its apex at the origin and
    // its axis along z.
    virtual void DrawLine(const Vec3& a, const Vec3& b, const Vec4& color) = 0;
    virtual void DrawLineList(const Vec3* points, int32_t count, const Vec4& color) = 0;
    virtual void DrawLineStrip(const Vec3* points, int32_t count, const Vec4& color) = 0;
    virtual void DrawScreenLine(const Vec3& a, const Vec3& b, const Vec4& color) = 0;
    virtual void DrawTriangleColors(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& colorA,
                                    const Vec4& colorB, const Vec4& colorC) = 0;
    virtual void DrawTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color) = 0;
    virtual void DrawSphere(const Vec3& centre, float radius, const Vec4& color, bool solid) = 0;
    virtual void DrawCone(const Matrix& placement, float baseRadius, float height, const Vec4& color,
                          bool solid) = 0;

    // The view. SetView makes the viewport current (null: the whole screen without a camera) and
    // answers the one it replaces; the view is then built from its camera. The view transform maps
    // world to camera space (the inverse of the camera's transform).
    virtual Viewport* SetView(Viewport* viewport) = 0;
    // The viewport whose camera decides what is culled, when it is not the current view's (a camera view
    // with a separate culling camera sets it); null: the current view culls. The PC device keeps it in an
    // empty slot: it culls by the current view.
    virtual void SetCullingViewport(Viewport* viewport) { m_cullingViewport = viewport; }
    Viewport* GetCullingViewport() const { return m_cullingViewport; }
    virtual void SetWorldTransform(const Matrix& transform) = 0;
    virtual const Matrix& GetWorldTransform() const = 0;
    virtual const Matrix& GetViewTransform() const = 0;
    virtual const Matrix& GetCameraTransform() const = 0;
    virtual const Matrix& GetProjectionTransform() const = 0;
    // The part of the view being drawn, 0 to 1 on each axis: portals narrow it. The base answers the
    // whole view and ignores a new window.
    virtual void GetProjectionWindow(float* x0, float* x1, float* y0, float* y1) const;
    virtual void SetProjectionWindow(float x0, float x1, float y0, float y1);
    virtual void GetViewDirection(Vec3* out) const = 0;
    // The current camera's position.
    virtual void GetViewPosition(Vec3* out) const = 0;

    // Lights and fog. AddLight answers whether the light was taken. The sky fog's three values are a
    // lower bound, an upper bound and a further value.
    virtual bool AddLight(DeviceLight* light) = 0;
    virtual void ClearLights() = 0;
    virtual void GetFog(FogSettings* out) const = 0;
    virtual void SetFog(const FogSettings& fog) = 0;
    virtual void GetSkyFog(bool* enabled, int32_t* mode, float* lower, float* upper, float* value,
                           Vec4* color) const = 0;
    virtual void SetSkyFog(bool enabled, int32_t mode, float lower, float upper, float value,
                           const Vec4& color) = 0;

    // True when the sphere, moved by the transform, lies wholly outside the view: callers skip it.
    virtual bool IsSphereCulled(const Matrix& transform, const Vec3& centre, float radius) const = 0;
    // Draws the items in view, each once per stamp.
    virtual void DrawVisibleItems(RenderItem* const* items, int32_t count, uint32_t stamp) = 0;

    // Factories; null when nothing could be made. A render context takes ownership of the skeleton
    // instance; a frame render context is deleted by the device at the end of the frame.
    virtual Pixmap* CreatePixmap(const ImageDescription& image) = 0;
    virtual RenderContext* CreateRenderContext(const Matrix& transform, uint32_t drawFlags,
                                               AnimationInst* skeletonInstance, const Skeleton* skeleton) = 0;
    virtual RenderContext* CreateFrameRenderContext(const Matrix& transform, uint32_t drawFlags,
                                                    AnimationInst* skeletonInstance,
                                                    const Skeleton* skeleton) = 0;
    // The base makes none.
    virtual ShadowVolume* CreateShadowVolume();

    // A textured quad of the current frame in screen coordinates (x and y in -1..1 from the top-left
    // corner), corners top-left, top-right, bottom-left, bottom-right, drawn with the slot and the render
    // state flags (movies pass kScreenQuadNoAlphaTest). The base draws nothing.
    static constexpr uint32_t kScreenQuadNoAlphaTest = 0x8000;
    virtual void DrawScreenQuad(const TiledVertex quad[4], int32_t slot, uint32_t stateFlags)
    {
        (void)quad;
        (void)slot;
        (void)stateFlags;
    }

    // Called before and after each view is drawn.
    virtual void BeginView() {}
    virtual void EndView() {}

    // Called after a region load: writes the texture-resize report.
    void RequestTextureResizeReport();
    // Writes every texture-resize record made since start-up to kTextureResizeReport in the user's data
    // folder (the records stay, so each report repeats the earlier ones). Without records nothing is
    // written and the answer is true; false, with a message, when the file cannot be written.
    bool WriteTextureResizeReport();

    // Starts a full-screen effect (null ends it); answers whether the device took it. The base takes
    // none.
    virtual bool SetFullScreenFx(const FullScreenFx* effect);

    // Unit screen coordinates and their 320 by 240 grid.
    float UnitToScreenX(float x) const { return x * kUnitGridWidth; }
    float ScreenToUnitX(float x) const { return x * 0.003125f; }
    float UnitToScreenY(float y) const { return y * kUnitGridHeight; }
    float ScreenToUnitY(float y) const { return y * 0.004166667f; }
    // A pixel of the display in unit coordinates; false, with zeros, outside the display.
    virtual bool PixelToUnit(int32_t x, int32_t y, float* unitX, float* unitY) const = 0;
    // The point in the text renderer's coordinates, with its depth. The base cannot project: false, and
    // out is not written.
    virtual bool ProjectToScreen(const Vec3& point, Vec3* out) const;

    virtual void SetWireframeColor(const Vec4& color);
    virtual TextRenderer* GetTextRenderer() = 0;

    // The builders of render objects and sprites, which the concrete device makes; null in the base.
    RenderModelBuilder* GetRenderModelBuilder() const { return m_modelBuilder.get(); }
    SpriteBuilder* GetSpriteBuilder() const { return m_spriteBuilder.get(); }

    // Made for every texture whose sides are not powers of two.
    void AddTextureResize(const Symbol& name, int32_t width, int32_t height, int32_t pow2Width, int32_t pow2Height);
    const Array<TextureResize>& TextureResizes() const { return m_textureResizes; }
    // The frame's queued debug lines.
    DebugLineQueue& DebugLines() { return m_debugLines; }
    // The render parts' times and counts of the frame being drawn; the frame profile clears them.
    RenderCounters& Counters() { return m_counters; }
    // The draw totals of the view being drawn; the world drawing prints and resets them after each view.
    DrawStats& GetDrawStats() { return m_drawStats; }

protected:
    // The print operations' own work, with the text formatted. PrintAt and PrintAtColor draw through
    // DebugTextDevice::DrawText.
    virtual void DrawWorldText(const Vec3& point, const Vec4& color, const char* text) = 0;
    virtual void DrawPixelColorText(int32_t x, int32_t y, float red, float green, float blue, const char* text) = 0;
    virtual void DrawPixelText(int32_t x, int32_t y, const char* text) = 0;
    virtual void DrawNextLine(const char* text) = 0;

    // The concrete device hands the device its builders.
    void SetBuilders(RenderModelBuilder* modelBuilder, SpriteBuilder* spriteBuilder);

private:
    Array<TextureResize> m_textureResizes{AllocKind::VykRender};
    DebugLineQueue m_debugLines;
    Viewport* m_cullingViewport = nullptr;
    RenderCounters m_counters;
    DrawStats m_drawStats;
    DebugRegistration m_registration;
    uint16_t m_timeInstance;
    std::unique_ptr<RenderModelBuilder> m_modelBuilder;
    std::unique_ptr<SpriteBuilder> m_spriteBuilder;
};

} // namespace vyk
