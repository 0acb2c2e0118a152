/*
 * Copies the locomotion record out of the class data image and looks up its one name slot.
 */
#include "game/player/classdata/MalrekMoveTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekMoveTune ReadMalrekMoveTune(const void* image, int32_t size, vyk::String* sound)
{
    const vyk::StructImageView view(image, size);
    const MalrekMoveTune tune = ReadClassDataRecord<MalrekMoveTune>(view, kMalrekMoveTuneOffset);
    const int64_t held = int64_t(view.Size()) - kMalrekMoveTuneOffset;
    // The slot is the record's last 4 bytes: with 67 of the 68 held it would be cut, so no name is
    // looked up.
    const char* name = held >= int64_t(sizeof(MalrekMoveTune))
                           ? view.Text(kMalrekMoveTuneOffset + int64_t(offsetof(MalrekMoveTune, fallToDeathSound)))
                           : nullptr;
    if (sound)
        *sound = vyk::String::FromText(name ? name : "");
    return tune;
}
