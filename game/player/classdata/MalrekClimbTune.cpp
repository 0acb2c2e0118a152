/*
 * Reads the climbing values from their fixed place in the class data image.
 */
#include "game/player/classdata/MalrekClimbTune.h"

MalrekClimbTune ReadMalrekClimbTune(const void* image, int32_t size)
{
    return ReadClassDataRecord<MalrekClimbTune>(vyk::StructImageView(image, size), kMalrekClimbTuneOffset);
}
