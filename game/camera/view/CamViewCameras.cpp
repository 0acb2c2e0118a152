/*
 * Keeps camera pointers, which it does not own, packed at the front of a fixed table in no lasting
 * order, so a lone entry is found in slot 0.
 */
#include "game/camera/view/CamViewCameras.h"

namespace {

vyk::Camera* s_cameras[CamViewCameras::kMaxViews] = {};
int s_count = 0;

} // namespace

void CamViewCameras::Add(vyk::Camera* camera)
{
    for (int i = 0; i < s_count; ++i)
        if (s_cameras[i] == camera)
            return;
    if (camera && s_count < kMaxViews)
        s_cameras[s_count++] = camera;
}

void CamViewCameras::Remove(vyk::Camera* camera)
{
    for (int i = 0; i < s_count; ++i) {
        if (s_cameras[i] == camera) {
            // The last entry fills the gap; removing the last one copies it onto itself before the
            // slot is cleared.
            s_cameras[i] = s_cameras[--s_count];
            s_cameras[s_count] = nullptr;
            return;
        }
    }
}

vyk::Camera* CamViewCameras::Single()
{
    return s_count == 1 ? s_cameras[0] : nullptr;
}
