/*
 * Keeps one byte that lives as long as the process and hands out a reference to it, so readers and
 * writers share the same flag.
 */
#include "game/save/CheatFlag.h"

uint8_t& CheatFlag()
{
    static uint8_t flag = 0;
    return flag;
}
