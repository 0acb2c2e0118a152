#include "vykApp/frame/GameSpecificBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NoGame : public GameSpecificBase {
public:
    const char* const* Locales() const override { return nullptr; }
    int32_t LocaleCount() const override { return 0; }
    const char* DefaultLocale() const override { return ""; }
    void AddAssetPaths() override {}
    void RegisterStartup() override {}
};

TEST(GameSpecificBaseTest, AHookIsTheEnginesOneHookFromItsMakingUntilItGoes)
{
    EXPECT_EQ(GameSpecificBase::Instance(), nullptr);
    auto first = std::make_unique<NoGame>();
    EXPECT_EQ(GameSpecificBase::Instance(), first.get());
    {
        NoGame second;
        EXPECT_EQ(GameSpecificBase::Instance(), &second);
    }
    EXPECT_EQ(GameSpecificBase::Instance(), nullptr);

    NoGame third;
    first.reset(); // not the hook: the hook stays
    EXPECT_EQ(GameSpecificBase::Instance(), &third);
}

} // namespace
