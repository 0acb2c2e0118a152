/*
 * Computes voice levels from volume, pan and distance. For a 3D source, TestAudibility comes first
 * and fills the Audibility that DistanceLaw reads; DistanceLaw needs its listener and a maximum
 * distance above 0, so call it only after a true result that is not culled.
 */
#include "vykSound/core/SoundLaws.h"

#include "vykSound/core/Listener.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vyk {

namespace {

int32_t Truncate(float value)
{
    // Converting a NaN or infinity to an integer is undefined, hence the 0; other values round
    // toward zero.
    return std::isfinite(value) ? int32_t(value) : 0;
}

} // namespace

StereoLevels PanLaw(float volume, float pan)
{
    if (pan <= -1.0f)
        return {volume, 0.0f};
    if (pan >= 1.0f)
        return {0.0f, volume};
    if (pan < 0.0f)
        return {volume, volume * (1.0f + pan)};
    // Volume 0.8 at pan 0.5 gives 0.4 left and 0.8 right.
    return {volume * (1.0f - pan), volume};
}

bool TestAudibility(const SoundSource& source, bool cellDistance, Audibility* out)
{
    SoundManager* manager = SoundManager::Instance();
    if (!manager)
        return false;
    const SoundParams& parent = source.ParentParams();
    out->position = parent.position;
    out->position += source.Position();
    out->maxDistance = std::max(0.0f, parent.maxDistance + source.MaxDistance());
    std::unique_ptr<SoundPath> cellPath(cellDistance ? manager->NewSoundPath() : nullptr);
    DefaultSoundPath straight;
    SoundPath* path = cellPath ? cellPath.get() : &straight;
    out->listener = manager->GetListener(out->position, path);
    if (!out->listener)
        return false;
    out->distance = path->Length();
    // The second test catches a range of 0 at distance 0, which the first would let through to a
    // division by zero.
    out->culled = out->distance * out->distance > out->maxDistance * out->maxDistance || out->maxDistance <= 0.0f;
    return true;
}

StereoLevels DistanceLaw(float volume, const Audibility& audibility)
{
    Vec3 direction = audibility.listener->ToListenerSpace(audibility.position);
    direction.Normalize();
    const float h = (audibility.maxDistance - audibility.distance) / audibility.maxDistance;
    float v = volume * h;
    if (direction.x < 0.0f)
        v *= 1.0f + 0.25f * direction.x;
    // Panning weakens with distance: fully to one side, the far level is v * 0.25 at h = 0.75 but
    // v * 0.9 at h = 0.1.
    const float u = h * direction.y;
    if (u < 0.0f)
        return {v * (1.0f + u), v};
    return {v, v * (1.0f - u)};
}

int32_t ReverbSend(float parentReverb, float reverb)
{
    return Truncate(parentReverb * reverb * 255.0f);
}

int32_t VoiceLevel(float level)
{
    return Truncate(level * 32767.0f);
}

} // namespace vyk
