/*
 * Holds the part of the render device that does not depend on a concrete one: installing it,
 * formatting debug text, neutral defaults and the record of resized textures. The print functions
 * format their arguments here and pass the finished text to virtual functions of the concrete
 * device. Resize records gather through AddTextureResize and are written out together when a
 * report is requested.
 */
#include "vykRender/device/RenderDevice.h"

#include "platform/files/HostFiles.h"
#include "vykApp/system/System.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/Sprite.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/TimeDatabase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vyk {

namespace {

const char* const kRegistrationName = "Render Device";

} // namespace

void RenderDevice::SetInstance(RenderDevice* device)
{
    // Both pointers change together, so that debug text goes to the same device as the drawing,
    // and null clears both.
    Installed::SetInstance(device);
    DebugTextDevice::SetCurrent(device);
}

RenderDevice::RenderDevice() : m_timeInstance(::Debug::TimeDatabase::kNoInstance)
{
    // The time database may not exist yet; the instance then keeps the kNoInstance it was
    // initialised with.
    m_registration.Register(kRegistrationName);
    if (::Debug::TimeDatabase* times = ::Debug::TimeDatabase::Instance())
        m_timeInstance = times->GetInstance(String::FromText(kRegistrationName), String());
}

RenderDevice::~RenderDevice()
{
    // A device can be the current text device without being the installed one, so that pointer is
    // tested separately; otherwise it would be left pointing at a destroyed object.
    if (Instance() == this)
        SetInstance(nullptr);
    else if (DebugTextDevice::Current() == this)
        DebugTextDevice::SetCurrent(nullptr);
    if (::Debug::TimeDatabase* times = ::Debug::TimeDatabase::Instance())
        times->ReleaseInstance(m_timeInstance);
}

void RenderDevice::SetBackgroundColor(const Vec3&) {}

void RenderDevice::PrintAtWorld(const Vec3& point, const Vec4& color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kLineSize> text(format, args);
    va_end(args);
    // The text lives in a local buffer that ends with this call, so DrawWorldText must copy
    // whatever it needs later. The other print functions work the same way.
    DrawWorldText(point, color, text.CText());
}

void RenderDevice::PrintAtPixelColor(int32_t x, int32_t y, float red, float green, float blue, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kLineSize> text(format, args);
    va_end(args);
    DrawPixelColorText(x, y, red, green, blue, text.CText());
}

void RenderDevice::PrintAtPixel(int32_t x, int32_t y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kLineSize> text(format, args);
    va_end(args);
    DrawPixelText(x, y, text.CText());
}

void RenderDevice::PrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kLineSize> text(format, args);
    va_end(args);
    DrawNextLine(text.CText());
}

void RenderDevice::GetProjectionWindow(float* x0, float* x1, float* y0, float* y1) const
{
    *x0 = 0.0f;
    *x1 = 1.0f;
    *y0 = 0.0f;
    *y1 = 1.0f;
}

void RenderDevice::SetProjectionWindow(float, float, float, float) {}

ShadowVolume* RenderDevice::CreateShadowVolume()
{
    return nullptr;
}

void RenderDevice::RequestTextureResizeReport()
{
    // The result is dropped: a failed report has already printed its message and does not hold up
    // the caller.
    WriteTextureResizeReport();
}

bool RenderDevice::WriteTextureResizeReport()
{
    if (m_textureResizes.IsEmpty())
        return true;
    const String& folder = SaveFolder();
    if (folder.IsEmpty()) {
        DebugPrint("RenderDevice::WriteTextureResizeReport: there is no user data folder to write '%s' to\n",
                   kTextureResizeReport);
        return false;
    }
    // No separator is put in between, so the folder must end with its own.
    const String path = folder + kTextureResizeReport;
    DebugPrint("Textures have been resized.  See file %s for details\n", path.CText());

    std::string text = "Texture Resize\n\n";
    for (const TextureResize& record : m_textureResizes) {
        char line[kReportLineSize];
        const int length = snprintf(line, sizeof line, "%s is rescaled from %dx%d to %dx%d\n", record.name.CText(),
                                    record.width, record.height, record.pow2Width, record.pow2Height);
        // A cut line still ends its line.
        if (length >= kReportLineSize)
            line[kReportLineSize - 2] = '\n';
        text += line;
    }
    String failure;
    if (!HostFiles::WriteWholeFile(path, text.data(), text.size(), &failure)) {
        DebugPrint("RenderDevice::WriteTextureResizeReport: cannot write '%s': %s\n", path.CText(), failure.CText());
        return false;
    }
    return true;
}

bool RenderDevice::SetFullScreenFx(const FullScreenFx*)
{
    return false;
}

bool RenderDevice::ProjectToScreen(const Vec3&, Vec3*) const
{
    return false;
}

void RenderDevice::SetWireframeColor(const Vec4&) {}

void RenderDevice::AddTextureResize(const Symbol& name, int32_t width, int32_t height, int32_t pow2Width,
                                    int32_t pow2Height)
{
    // Names are not compared with earlier records, so a texture added twice appears twice in the
    // report.
    m_textureResizes.Add(TextureResize{name, width, height, pow2Width, pow2Height});
}

void RenderDevice::SetBuilders(RenderModelBuilder* modelBuilder, SpriteBuilder* spriteBuilder)
{
    // The device takes ownership: reset deletes a builder set earlier, and the destructor deletes
    // the last ones. Callers must not delete what they pass in, nor keep using pointers to the
    // replaced builders.
    m_modelBuilder.reset(modelBuilder);
    m_spriteBuilder.reset(spriteBuilder);
}

} // namespace vyk
