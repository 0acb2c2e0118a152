#include "game/ui/component/FormatCheck.h"

#include <cstring>

namespace {

// The argument kind a conversion character takes; 0 for one that is refused.
char KindOfConversion(char conversion)
{
    if (conversion != '\0' && std::strchr("diouxXc", conversion))
        return 'd';
    if (conversion != '\0' && std::strchr("fFeEgGaA", conversion))
        return 'f';
    if (conversion == 's')
        return 's';
    return 0;
}

// Consumes one argument of the kind; false when there is none left or it is of another kind.
bool TakeArgument(const char*& kinds, char kind)
{
    if (*kinds != kind)
        return false;
    ++kinds;
    return true;
}

// Skips digits, or takes an int argument for '*'.
bool SkipCount(const char*& at, const char*& kinds)
{
    if (*at == '*') {
        ++at;
        return TakeArgument(kinds, 'd');
    }
    while (*at >= '0' && *at <= '9')
        ++at;
    return true;
}

} // namespace

bool FormatMatchesArguments(const char* format, const char* argumentKinds)
{
    if (!format)
        return false;
    const char* kinds = argumentKinds ? argumentKinds : "";
    for (const char* at = format; *at; ++at) {
        if (*at != '%')
            continue;
        ++at;
        if (*at == '%')
            continue;
        while (*at != '\0' && std::strchr("-+ #0", *at))
            ++at;
        if (!SkipCount(at, kinds))
            return false;
        if (*at == '.') {
            ++at;
            if (!SkipCount(at, kinds))
                return false;
        }
        const bool longModifier = *at == 'l';
        if (longModifier)
            ++at;
        const char kind = KindOfConversion(*at);
        if (kind == 0 || (longModifier && kind != 'f') || !TakeArgument(kinds, kind))
            return false;
    }
    return true;
}
