#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The render device's debug-text services: the display size and lines of text at normalised screen
// positions (-1 to 1 across the screen, y growing upward). The render device implements it and makes
// itself current while it exists; the debug console draws through the current device and draws
// nothing while there is none.
class DebugTextDevice {
public:
    static constexpr size_t kLineSize = 1024;

    virtual ~DebugTextDevice() = default;

    // The current display size in pixels.
    virtual void GetDisplaySize(int32_t* width, int32_t* height) const = 0;

    // One line of text, formatted (cut to kLineSize - 1 characters): in the device's plain white, or in
    // the colour given (components 0 to 1, alpha 1).
    void PrintAt(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void PrintAtColor(float x, float y, float red, float green, float blue, const char* format, ...)
        __attribute__((format(printf, 7, 8)));

    // The program's device, or null; SetCurrent answers the one it replaces. Not owned.
    static DebugTextDevice* Current();
    static DebugTextDevice* SetCurrent(DebugTextDevice* device);

protected:
    // Draws one formatted line.
    virtual void DrawText(float x, float y, float red, float green, float blue, const char* text) = 0;
};

// A device that draws nothing and keeps every line it was given, for tests and tools that look at
// what was drawn where.
class RecordingTextDevice : public DebugTextDevice {
public:
    struct Line {
        float x = 0;
        float y = 0;
        float red = 0;
        float green = 0;
        float blue = 0;
        String text;
    };

    RecordingTextDevice(int32_t width, int32_t height) : m_width(width), m_height(height) {}

    void GetDisplaySize(int32_t* width, int32_t* height) const override;
    void SetDisplaySize(int32_t width, int32_t height);

    const Array<Line>& Lines() const { return m_lines; }
    // The first line with exactly this text, or null.
    const Line* Find(const char* text) const;
    void Clear() { m_lines.Clear(); }

protected:
    void DrawText(float x, float y, float red, float green, float blue, const char* text) override;

private:
    int32_t m_width;
    int32_t m_height;
    Array<Line> m_lines{AllocKind::Debug};
};

} // namespace vyk
