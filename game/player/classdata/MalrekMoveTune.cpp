#include "game/player/classdata/MalrekMoveTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekMoveTune ReadMalrekMoveTune(const void* image, int32_t size, vyk::String* sound)
{
    MalrekMoveTune tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekMoveTuneOffset;
    if (held >= int64_t(sizeof(MalrekMoveTune)))
        view.Read(kMalrekMoveTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekMoveTuneOffset, size_t(held));
    const char* name = held >= int64_t(sizeof(MalrekMoveTune))
                           ? view.Text(kMalrekMoveTuneOffset + int64_t(offsetof(MalrekMoveTune, fallToDeathSound)))
                           : nullptr;
    if (sound)
        *sound = vyk::String::FromText(name ? name : "");
    return tune;
}
