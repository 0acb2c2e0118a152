/*
 * Loads the surroundings record once, at construction, and keeps the image view for later name
 * lookups, so the image must outlive this object.
 */
#include "game/player/classdata/MalrekEnvironmentTune.h"

#include "vykSys/log/DebugLog.h"

#include <cstring>

MalrekEnvironment::MalrekEnvironment() : m_tune{} {}

MalrekEnvironment::MalrekEnvironment(const void* image, int32_t size, const char* className)
    : m_tune{}, m_image(image, size)
{
    const int64_t held = int64_t(m_image.Size()) - kMalrekEnvironmentOffset;
    if (held >= int64_t(sizeof(MalrekEnvironmentTune))) {
        m_image.Read(kMalrekEnvironmentOffset, m_tune);
        return;
    }
    // An image short of the tuning values before the record has been reported by their reader.
    if (held < 0)
        return;
    // Reached with 0 to 315 bytes held. The held bytes are still copied below over the zeroed
    // record.
    DebugPrint("MalrekEnvironment: class '%s' holds %lld of the %d bytes of its surroundings; the rest read 0\n",
               className ? className : "", (long long)held, int32_t(sizeof(MalrekEnvironmentTune)));
    if (held > 0)
        std::memcpy(&m_tune, m_image.Bytes() + kMalrekEnvironmentOffset, size_t(held));
}

// A null text from the view becomes "", so callers need no null check.
const char* MalrekEnvironment::Name(int32_t slot) const
{
    const char* text = m_image.TextAt(slot);
    return text ? text : "";
}
