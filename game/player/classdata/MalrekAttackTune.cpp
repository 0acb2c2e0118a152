/*
 * Reads the attack record through an image view made for each call.
 */
#include "game/player/classdata/MalrekAttackTune.h"

MalrekAttackTune ReadMalrekAttackTune(const void* image, int32_t size)
{
    return ReadClassDataRecord<MalrekAttackTune>(vyk::StructImageView(image, size), kMalrekAttackTuneOffset);
}
