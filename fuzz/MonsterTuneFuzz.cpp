// Reads arbitrary bytes as an AI creature class's tune record: the input's first byte picks how much of the
// rest the image claims to be; the health, the shadow, the charm word and the weapon description (every
// class name, bone and extra weapon row) are read through the checked view. Every field, name and row must
// be read within the claimed image; whatever the values, nothing may crash, hang or read out of bounds, and
// the extras may claim no more rows than the image holds.

#include "fuzz/FuzzSupport.h"
#include "game/ai/actor/MonsterTune.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kScriptBytes = 4;

// The name lies wholly inside the image, its terminating zero included.
void CheckName(const char* name, const std::vector<uint8_t>& image, int32_t claimedSize)
{
    if (!name)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    if (bytes < image.data() || bytes + std::strlen(name) >= image.data() + claimedSize)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes)
        return 0;
    fuzz::ByteScript script(data, kScriptBytes);
    // The image in a block of its own, so that a read past its end is one past the allocation.
    std::vector<uint8_t> image(data + kScriptBytes, data + size);
    const int32_t claimedSize = script.ClaimedSize(image.size());
    const MonsterTune tune(image.empty() ? nullptr : image.data(), claimedSize);
    volatile float sink = tune.Health() + tune.Shadow().maxDistance + float(tune.ShadowKind()) +
                          (tune.NoCharm() ? 1.0f : 0.0f);
    (void)sink;
    const WeaponDescription weapons = tune.Weapons();
    CheckName(weapons.PrimaryClass(), image, claimedSize);
    CheckName(weapons.SecondaryClass(), image, claimedSize);
    const int32_t extras = weapons.ExtraCount();
    if (extras < 0 || int64_t(extras) * int64_t(sizeof(ExtraWeaponRecord)) > claimedSize)
        abort();
    int64_t bones = int64_t(weapons.PrimaryAttach()) + weapons.SecondaryAttach() + weapons.HandAttach();
    for (int32_t i = -1; i <= extras; ++i) {
        CheckName(weapons.ExtraClass(i), image, claimedSize);
        bones += weapons.ExtraAttach(i);
    }
    if (bones == INT64_MIN)
        abort();
    return 0;
}
