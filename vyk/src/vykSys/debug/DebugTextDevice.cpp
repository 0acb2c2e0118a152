/*
 * Turns printf-style calls into finished lines for a device's DrawText, and keeps the pointer to
 * the program's current device. A recording device takes the same path, but its DrawText appends
 * the line with its position and colour to a list, which Find then searches in drawing order.
 */
#include "vykSys/debug/DebugTextDevice.h"

#include "vykSys/chars/FormattedText.h"

#include <cstdarg>
#include <cstdio>

namespace vyk {

namespace {

DebugTextDevice* g_current = nullptr;

} // namespace

void DebugTextDevice::PrintAt(float x, float y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kLineSize> line(format, args);
    va_end(args);
    DrawText(x, y, 1.0f, 1.0f, 1.0f, line.CText());
}

void DebugTextDevice::PrintAtColor(float x, float y, float red, float green, float blue, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kLineSize> line(format, args);
    va_end(args);
    DrawText(x, y, red, green, blue, line.CText());
}

DebugTextDevice* DebugTextDevice::Current()
{
    return g_current;
}

// The caller can keep the returned device and set it again later to restore it.
DebugTextDevice* DebugTextDevice::SetCurrent(DebugTextDevice* device)
{
    DebugTextDevice* previous = g_current;
    g_current = device;
    return previous;
}

void RecordingTextDevice::GetDisplaySize(int32_t* width, int32_t* height) const
{
    *width = m_width;
    *height = m_height;
}

void RecordingTextDevice::SetDisplaySize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

// The result points into m_lines, so it must not be used after Clear or after more lines are
// drawn.
const RecordingTextDevice::Line* RecordingTextDevice::Find(const char* text) const
{
    for (const Line& line : m_lines) {
        if (line.text == text)
            return &line;
    }
    return nullptr;
}

void RecordingTextDevice::DrawText(float x, float y, float red, float green, float blue, const char* text)
{
    Line line;
    line.x = x;
    line.y = y;
    line.red = red;
    line.green = green;
    line.blue = blue;
    // PrintAt's formatted text is a local that ends with the call, hence a String here and not the
    // bare pointer.
    line.text = String::FromText(text);
    m_lines.Add(line);
}

} // namespace vyk
