/*
 * Checks CameraSetup both as a set of plain numbers and as an engine object with a script object
 * attached. The first two tests need no script manager: one drives the setters from a table, the
 * other copies a setup field by field. The third creates the manager, registers the factories and
 * compiles the native package before it makes a setup, because a setup gets its script object when
 * it is constructed. The last one constructs a setup without that preparation and expects a logged
 * line and a null script.
 */
#include "game/camera/tests/CameraScriptFactories.h"
#include "game/camera/setup/CameraSetup.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Must be the same float as the setters' own limit: the table expects exactly this value both to
// pass without a message and to be what larger values are cropped to.
constexpr float kHalfPi = 1.5707964f;

TEST(CameraSetupTest, SettersCropOutOfRangeValuesWithTheirMessages)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Setter = void (CameraSetup::*)(float);
    // Pointers to members let one loop run all setters, each paired with the field it must write.
    struct Case {
        Setter set;
        float CameraSetup::*field;
        float value;
        float stored;
        const char* message; // null: none
    };
    // Not a number fails every comparison, so a setter has to treat it as out of range on purpose.
    // The expected results are the upper limit for the angles and 0 for the values that must not
    // be negative. Range and focus height have no limits, so -10 is kept without a message.
    const Case cases[] = {
        {&CameraSetup::SetPitch, &CameraSetup::Pitch, 2.0f, kHalfPi,
         "CameraSetup.SetPitch(2.000000): must be [-PI/2..PI/2]; cropping\n"},
        {&CameraSetup::SetPitch, &CameraSetup::Pitch, -3.0f, -kHalfPi,
         "CameraSetup.SetPitch(-3.000000): must be [-PI/2..PI/2]; cropping\n"},
        {&CameraSetup::SetPitch, &CameraSetup::Pitch, nan, kHalfPi,
         "CameraSetup.SetPitch(nan): must be [-PI/2..PI/2]; cropping\n"},
        {&CameraSetup::SetPitch, &CameraSetup::Pitch, kHalfPi, kHalfPi, nullptr},
        {&CameraSetup::SetTilt, &CameraSetup::Tilt, -kHalfPi, -kHalfPi, nullptr},
        {&CameraSetup::SetTilt, &CameraSetup::Tilt, -1.6f, -kHalfPi,
         "CameraSetup.SetTilt(-1.600000): must be [-PI/2..PI/2]; cropping\n"},
        {&CameraSetup::SetTilt, &CameraSetup::Tilt, nan, kHalfPi,
         "CameraSetup.SetTilt(nan): must be [-PI/2..PI/2]; cropping\n"},
        {&CameraSetup::SetRangeAAbsMax, &CameraSetup::RangeAAbsMax, -0.5f, 0.0f,
         "CameraSetup.SetRangeAAbsMax(-0.500000): must be [0..); cropping\n"},
        {&CameraSetup::SetRangeAAbsMax, &CameraSetup::RangeAAbsMax, 0.0f, 0.0f, nullptr},
        {&CameraSetup::SetPitchAAbsMax, &CameraSetup::PitchAAbsMax, nan, 0.0f,
         "CameraSetup.SetPitchAAbsMax(nan): must be [0..); cropping\n"},
        {&CameraSetup::SetTiltAAbsMax, &CameraSetup::TiltAAbsMax, -1.0f, 0.0f,
         "CameraSetup.SetTiltAAbsMax(-1.000000): must be [0..); cropping\n"},
        {&CameraSetup::SetFocusHeightDelay, &CameraSetup::FocusHeightDelay, -2.0f, 0.0f,
         "CameraSetup.SetFocusHeightDelay(-2.000000): must be [0..); cropping\n"},
        {&CameraSetup::SetFocusHeightCatchUpDuration, &CameraSetup::FocusHeightCatchUpDuration, -0.25f, 0.0f,
         "CameraSetup.SetFocusHeightCatchUpDuration(-0.250000): must be [0..); cropping\n"},
        {&CameraSetup::SetFocusHeadingAAbsHint, &CameraSetup::FocusHeadingAAbsHint, -4.0f, 0.0f,
         "CameraSetup.SetFocusHeadingAAbsHint(-4.000000): must be [0..); cropping\n"},
        {&CameraSetup::SetFocusHeadingAAbsHint, &CameraSetup::FocusHeadingAAbsHint, 7.5f, 7.5f, nullptr},
        {&CameraSetup::SetRange, &CameraSetup::Range, -10.0f, -10.0f, nullptr},
        {&CameraSetup::SetFocusHeight, &CameraSetup::FocusHeight, -10.0f, -10.0f, nullptr},
    };
    for (const Case& c : cases) {
        CameraSetup setup(vyk::String::FromText("normal"));
        // Capturing starts after the setup is constructed. Without its script class a setup logs a
        // line of its own, which would break the HoldsOnly check.
        LogCapture log;
        // No case stores 123, so a setter that writes nothing is caught. For SetRangeAAbsMax(-0.5)
        // the field goes from 123 to 0 and one message is logged.
        setup.*c.field = 123.0f;
        (setup.*c.set)(c.value);
        EXPECT_EQ(setup.*c.field, c.stored) << (c.message ? c.message : "no message");
        EXPECT_TRUE(log.HoldsOnly(c.message))
            << "wanted: " << (c.message ? c.message : "no line\n") << "logged: " << log.All();
    }
}

TEST(CameraSetupTest, ACopyHasEveryParameterOfTheSourceUnderItsOwnName)
{
    LogCapture log;
    CameraSetup source(vyk::String::FromText("combat"));
    // The fields get 1/8, 2/8 and so on up to 10/8. The values all differ, so two swapped fields
    // would show, and eighths are exact in a float, so they can be compared for equality.
    float value = 1.0f;
    for (float CameraSetup::*field :
         {&CameraSetup::FocusHeight, &CameraSetup::FocusHeightDelay, &CameraSetup::FocusHeightCatchUpDuration,
          &CameraSetup::Range, &CameraSetup::Pitch, &CameraSetup::Tilt, &CameraSetup::RangeAAbsMax,
          &CameraSetup::PitchAAbsMax, &CameraSetup::TiltAAbsMax, &CameraSetup::FocusHeadingAAbsHint})
        source.*field = value++ / 8.0f;
    CameraSetup copy(vyk::String::FromText("combat2"), source);
    EXPECT_STREQ(copy.name.CText(), "combat2");
    EXPECT_STREQ(source.name.CText(), "combat");
    // Counts from 1 again, so this list must name the fields in the same order as the one above.
    value = 1.0f;
    for (float CameraSetup::*field :
         {&CameraSetup::FocusHeight, &CameraSetup::FocusHeightDelay, &CameraSetup::FocusHeightCatchUpDuration,
          &CameraSetup::Range, &CameraSetup::Pitch, &CameraSetup::Tilt, &CameraSetup::RangeAAbsMax,
          &CameraSetup::PitchAAbsMax, &CameraSetup::TiltAAbsMax, &CameraSetup::FocusHeadingAAbsHint}) {
        EXPECT_EQ(copy.*field, value / 8.0f);
        EXPECT_EQ(source.*field, value / 8.0f);
        ++value;
    }
    CameraSetup fresh(vyk::String::FromText("default"));
    EXPECT_EQ(fresh.Range, 0.0f);
    EXPECT_EQ(fresh.FocusHeadingAAbsHint, 0.0f);
}

TEST(CameraSetupTest, ASetupGetsItsScriptObjectFromTheShippedNativePackageWithoutAMessage)
{
    vyk::ScriptManager::Create();
    RegisterCameraScriptFactories(*vyk::ScriptManager::Instance());
    {
        // These objects live in an inner block so that the packages, setups and script objects are
        // gone before the manager is destroyed.
        SourcePackages packages;
        ASSERT_TRUE(packages.Add("native", CameraNativeDeclarations()));
        ASSERT_EQ(packages.Compile(), "");
        LogCapture log;
        vyk::RefCountPtr<CameraSetup> setup(new CameraSetup(vyk::String::FromText("normal")));
        vyk::RefCountPtr<CameraSetup> copy(new CameraSetup(vyk::String::FromText("jump"), *setup));
        for (CameraSetup* made : {setup.Get(), copy.Get()}) {
            ASSERT_NE(made->GetScript(), nullptr);
            // The link runs both ways: the setup knows its script object, and that object knows
            // its setup.
            EXPECT_EQ(made->GetScript()->GetOwner(), made);
        }
        EXPECT_EQ(log.lines.size(), 0u) << log.All();

        vyk::RefCountPtr<Scamerasetup> script(setup->GetScript());
        // Drops the setup while script still holds the script object, which lives on but must no
        // longer point to an owner.
        setup = nullptr;
        EXPECT_EQ(script->GetOwner(), nullptr);

        // The camera classes' natives are final, so they take no column of the state tables; the game
        // camera's events Enter and Setup take columns 2 and 3, after the start sequence's 0 and the root's
        // event Notify.
        for (int32_t index = 0; index < 48; ++index)
            EXPECT_EQ(Sgamecamera::boundType.Column(index), -1) << index;
        // The two events come right after the 48 natives in the method order, so adding or
        // removing a native shifts these indices. The index after them has no column and gives -1.
        EXPECT_EQ(Sgamecamera::boundType.Column(48), 2);
        EXPECT_EQ(Sgamecamera::boundType.Column(49), 3);
        EXPECT_EQ(Sgamecamera::boundType.Column(50), -1);
        EXPECT_EQ(Scamerasetup::boundType.Column(0), -1);
        // The setup class binds 21 methods, 0 to 20, so this pair of checks pins their number.
        EXPECT_NE(Scamerasetup::boundType.Method(20), nullptr);
        EXPECT_EQ(Scamerasetup::boundType.Method(21), nullptr);
    }
    vyk::ScriptManager::Destroy();
}

TEST(CameraSetupTest, WithoutTheScriptClassASetupSaysSoAndHasNoScriptObject)
{
    // Unlike in the setter test, capturing starts before the setup is constructed, because the
    // constructor's message is the one wanted.
    LogCapture log;
    CameraSetup setup(vyk::String::FromText("normal"));
    EXPECT_EQ(setup.GetScript(), nullptr);
    EXPECT_TRUE(log.Has({"Scripted: cannot load script 'native/CameraSetup'"})) << log.All();
}

} // namespace
