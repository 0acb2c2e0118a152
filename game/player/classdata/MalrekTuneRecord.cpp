#include "game/player/classdata/MalrekTuneRecord.h"

#include "vykSys/log/DebugLog.h"

#include <cstring>

MalrekTuneRecord ReadMalrekTune(const void* image, int32_t size, const char* className)
{
    MalrekTuneRecord tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekTuneOffset;
    if (held >= int64_t(sizeof(MalrekTuneRecord))) {
        view.Read(kMalrekTuneOffset, tune);
        return tune;
    }
    DebugPrint("MalrekTune: class '%s' holds %lld of the %d bytes of its tuning values; the rest read 0\n",
               className ? className : "", held > 0 ? (long long)held : 0LL, int32_t(sizeof(MalrekTuneRecord)));
    if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekTuneOffset, size_t(held));
    return tune;
}
