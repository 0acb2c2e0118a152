/*
 * Covers what the render device base class does itself, seen through a device that records its
 * calls: coordinate conversion, formatted printing, ownership of builders, registration with the
 * debug manager, the texture resize report and the debug line queue. It also follows the render
 * system as it makes and unmakes its device and lighting manager. Much of what is checked is
 * global, such as the installed device, the debug manager, the program options and the makers, so
 * a test that sets it up has to see it gone before the next one runs.
 */
#include "vykRender/device/RenderDevice.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderSystem.h"
#include "vykRender/device/Sprite.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/time/TimeDatabase.h"

#include <gtest/gtest.h>

#include <string>

using vyk::RecordingRenderDevice;
using vyk::RenderDevice;
using vyk::RenderOp;

namespace {

// Unit coordinates are measured from the centre of the 640 by 480 display, so 1 is half its size:
// 320 pixels in x and 240 in y. A unit of 0.25 becomes 80 pixels and comes back as 0.25.
TEST(RenderDeviceTest, UnitConversionsAtTheCorners)
{
    RecordingRenderDevice device;
    EXPECT_EQ(device.UnitToScreenX(0.0f), 0.0f);
    EXPECT_EQ(device.UnitToScreenX(1.0f), 320.0f);
    EXPECT_EQ(device.UnitToScreenY(1.0f), 240.0f);
    EXPECT_EQ(device.UnitToScreenX(-1.0f), -320.0f);
    EXPECT_FLOAT_EQ(device.ScreenToUnitX(320.0f), 1.0f);
    EXPECT_FLOAT_EQ(device.ScreenToUnitY(240.0f), 1.0f);
    EXPECT_EQ(device.ScreenToUnitY(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(device.ScreenToUnitX(device.UnitToScreenX(0.25f)), 0.25f);
}

struct PixelCase {
    int32_t x, y;
    bool inside;
    float unitX, unitY;
};

// Here units run from 0 to 1 over the whole display, unlike the centred ones above: pixel 320 of
// 640 is 0.5 and pixel 120 of 480 is 0.25. The far edges count as inside, so 640 passes and 641
// does not.
TEST(RenderDeviceTest, PixelToUnitCoversTheDisplayWithItsEdges)
{
    const PixelCase cases[] = {
        {0, 0, true, 0.0f, 0.0f},     {640, 480, true, 1.0f, 1.0f}, {320, 120, true, 0.5f, 0.25f},
        {641, 0, false, 0.0f, 0.0f}, {0, 481, false, 0.0f, 0.0f}, {-1, 10, false, 0.0f, 0.0f},
    };
    RecordingRenderDevice device;
    for (const PixelCase& c : cases) {
        // Starting at 7 shows that a pixel outside the display still has its outputs written, as
        // zeros.
        float u = 7.0f, v = 7.0f;
        EXPECT_EQ(device.PixelToUnit(c.x, c.y, &u, &v), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(u, c.unitX) << c.x << ", " << c.y;
        EXPECT_EQ(v, c.unitY) << c.x << ", " << c.y;
    }
}

TEST(RenderDeviceTest, BaseDefaultsRefuseWhatTheyCannotDo)
{
    RecordingRenderDevice device;
    vyk::Vec3 out{7, 7, 7};
    EXPECT_FALSE(device.ProjectToScreen({1, 2, 3}, &out));
    // Unlike PixelToUnit, a refused projection leaves the output as the caller had it.
    EXPECT_EQ(out, (vyk::Vec3{7, 7, 7}));
    EXPECT_FALSE(device.SetFullScreenFx(nullptr));
    // The recording device makes volumes of its own; the base makes none.
    EXPECT_EQ(device.RenderDevice::CreateShadowVolume(), nullptr);
    float x0, x1, y0, y1;
    device.GetProjectionWindow(&x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(y1, 1.0f);
}

// The text is already formatted when a device's own print operation sees it, and PrintAt arrives
// as PrintAtColor in white.
TEST(RenderDeviceTest, PrintOperationsFormatTheirTextAndCutItToTheLineSize)
{
    RecordingRenderDevice device;
    device.PrintAtWorld({1, 2, 3}, {1, 0, 0, 0.5f}, "%s %d", "hp", 30);
    device.PrintAt(0.5f, -0.5f, "white");
    device.PrintAtColor(0.25f, 0.75f, 0, 1, 0, "green %.1f", 2.5);
    device.PrintAtPixelColor(10, 20, 0, 0, 1, "pixel %s", "blue");
    device.PrintAtPixel(30, 40, "pixel");
    device.PrintLine("line %d", 1);
    EXPECT_STREQ(device.Mismatch({
                     {RenderOp::PrintAtWorld, {1, 2, 3, 1, 0, 0, 0.5}, "hp 30"},
                     {RenderOp::PrintAtColor, {0.5, -0.5, 1, 1, 1}, "white"},
                     {RenderOp::PrintAtColor, {0.25, 0.75, 0, 1, 0}, "green 2.5"},
                     {RenderOp::PrintAtPixelColor, {10, 20, 0, 0, 1}, "pixel blue"},
                     {RenderOp::PrintAtPixel, {30, 40}, "pixel"},
                     {RenderOp::PrintLine, {}, "line 1"},
                 }).CText(),
                 "");

    device.ClearCalls();
    const std::string longText(3000, 'x');
    device.PrintLine("%s", longText.c_str());
    ASSERT_EQ(device.Calls().Count(), 1);
    EXPECT_EQ(device.Calls()[0].text.Length(), vyk::DebugTextDevice::kLineSize - 1);
}

TEST(RenderDeviceTest, InstalledDeviceIsTheConsolesTextDeviceUntilItGoes)
{
    EXPECT_EQ(RenderDevice::Instance(), nullptr);
    {
        RecordingRenderDevice device;
        // Installing the device also makes it the current text device. The block ends without
        // uninstalling it, which shows that its destructor clears both.
        RenderDevice::SetInstance(&device);
        EXPECT_EQ(RenderDevice::Instance(), &device);
        ASSERT_EQ(vyk::DebugTextDevice::Current(), &device);
        vyk::DebugTextDevice::Current()->PrintAt(-1.0f, 1.0f, "console %d", 7);
        EXPECT_STREQ(device.Mismatch({{RenderOp::PrintAtColor, {-1, 1, 1, 1, 1}, "console 7"}}).CText(), "");
        int32_t width = 0, height = 0;
        vyk::DebugTextDevice::Current()->GetDisplaySize(&width, &height);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
    }
    EXPECT_EQ(RenderDevice::Instance(), nullptr);
    EXPECT_EQ(vyk::DebugTextDevice::Current(), nullptr);
}

// Builders that say when they go.
class FakeModelBuilder : public vyk::RenderModelBuilder {
public:
    // The flag is written from the destructor, so it has to outlive the builder; the test declares
    // its flags outside the block that holds the device.
    explicit FakeModelBuilder(bool* deleted) : m_deleted(deleted) {}
    ~FakeModelBuilder() override { *m_deleted = true; }
    vyk::AnimRenderModel* CreateAnimRenderModel(vyk::RenderModelData*) override { return nullptr; }
    vyk::RigidRenderModel* CreateRigidRenderModel(vyk::RenderModelData*) override { return nullptr; }

private:
    bool* m_deleted;
};

class FakeSpriteBuilder : public vyk::SpriteBuilder {
public:
    explicit FakeSpriteBuilder(bool* deleted) : m_deleted(deleted) {}
    ~FakeSpriteBuilder() override { *m_deleted = true; }
    vyk::SpriteRenderModel* CreateSprite3(vyk::Pixmap*, vyk::Pixmap*, int32_t) override { return nullptr; }
    vyk::SpriteRenderModel* CreateSprite2(vyk::Pixmap*, int32_t) override { return nullptr; }

private:
    bool* m_deleted;
};

// A concrete device makes its builders; the device owns them.
class BuildingDevice : public RecordingRenderDevice {
public:
    BuildingDevice(bool* modelDeleted, bool* spriteDeleted)
    {
        // From here on the device deletes both builders, so they come from new and no other
        // pointer to them is kept.
        SetBuilders(new (vyk::AllocKind::VykRender) FakeModelBuilder(modelDeleted),
                    new (vyk::AllocKind::Sprite) FakeSpriteBuilder(spriteDeleted));
    }
};

TEST(RenderDeviceTest, DeviceDeletesTheBuildersItWasGiven)
{
    bool modelDeleted = false, spriteDeleted = false;
    {
        BuildingDevice device(&modelDeleted, &spriteDeleted);
        EXPECT_NE(device.GetRenderModelBuilder(), nullptr);
        EXPECT_NE(device.GetSpriteBuilder(), nullptr);
        EXPECT_FALSE(modelDeleted);
    }
    EXPECT_TRUE(modelDeleted);
    EXPECT_TRUE(spriteDeleted);
    EXPECT_EQ(RecordingRenderDevice().GetRenderModelBuilder(), nullptr);
}

// The debug manager has to be started before the device is made, since the device registers as it
// is constructed. Its entry is found at the index equal to the old slot count, and reading that
// index after the device has gone gives null.
TEST(RenderDeviceTest, DeviceIsListedWithTheDebugManagerWhileItExists)
{
    vyk::DebugManager* manager = vyk::DebugManager::Startup();
    Debug::TimeDatabase* times = Debug::TimeDatabase::Instance();
    ASSERT_NE(times, nullptr);
    const int32_t registrations = manager->RegistrationSlots();
    const int32_t instances = times->LiveInstanceCount();
    {
        RecordingRenderDevice device;
        ASSERT_EQ(manager->RegistrationSlots(), registrations + 1);
        EXPECT_STREQ(manager->RegistrationAt(registrations)->Name(), "Render Device");
        EXPECT_EQ(times->LiveInstanceCount(), instances + 1);
    }
    EXPECT_EQ(manager->RegistrationAt(registrations), nullptr);
    EXPECT_EQ(times->LiveInstanceCount(), instances);
    vyk::DebugManager::Shutdown();
}

// The report goes to the user's data folder, which the program's options find at start-up.
class TextureResizeReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home and temporary folders are redirected before the options are loaded, because
        // loading is what finds the data folder. The report then lands in the scratch folder and
        // not in the user's own.
        home.UseAsHome();
        home.SetEnv("TMPDIR", (home / "tmp").c_str());
        vyk::PosixArgs::Create(1, argv, "Ashgrave 2")->Load(nullptr);
    }
    void TearDown() override
    {
        vyk::PosixArgs::Destroy();
        vyk::SetInstallPath("");
    }

    // The folder below "data" has to match the program name given to PosixArgs::Create in SetUp.
    std::string ReportPath() const { return home / "data/Ashgrave 2/texture_resize.txt"; }

    const char* argv[1] = {"ashgrave2"};
    ScratchFolder home;
    SymbolScope symbols;
    // Declared last and so destroyed first, while the symbols in its records still have their
    // scope.
    RecordingRenderDevice device;
};

TEST_F(TextureResizeReportTest, WithoutRecordsNothingIsWrittenOrSaid)
{
    LogCapture log;
    // Having nothing to report counts as success, not failure.
    EXPECT_TRUE(device.WriteTextureResizeReport());
    EXPECT_FALSE(ScratchFolder::Exists(ReportPath()));
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(TextureResizeReportTest, EveryReportRepeatsEveryRecordSinceStart)
{
    device.AddTextureResize(vyk::Symbol::FromText("wall"), 100, 60, 128, 64);
    device.AddTextureResize(vyk::Symbol::FromText("sky"), 3, 300, 4, 256);
    LogCapture log;
    device.RequestTextureResizeReport();
    const std::string first = "Texture Resize\n\n"
                              "wall is rescaled from 100x60 to 128x64\n"
                              "sky is rescaled from 3x300 to 4x256\n";
    EXPECT_EQ(ScratchFolder::Read(ReportPath()), first);
    EXPECT_TRUE(log.Has({"Textures have been resized.  See file ", ReportPath().c_str(), " for details"}))
        << log.All();

    // Records are kept after a report and repeats are not merged, so the second report holds all
    // three lines. The file is rewritten from the start: had it been appended to, the heading
    // would appear twice.
    device.AddTextureResize(vyk::Symbol::FromText("wall"), 100, 60, 128, 64);
    EXPECT_TRUE(device.WriteTextureResizeReport());
    EXPECT_EQ(ScratchFolder::Read(ReportPath()), first + "wall is rescaled from 100x60 to 128x64\n");
}

// The name alone is longer than a report line, so the cut falls inside it and the sizes are lost.
// Two characters of the line size are held back, for the newline and the terminating null, which
// keeps the next record on a line of its own.
TEST_F(TextureResizeReportTest, OverlongLineIsCutAndStillEndsItsLine)
{
    const std::string name(400, 'n');
    device.AddTextureResize(vyk::Symbol::FromText(name.c_str()), 3, 3, 4, 4);
    device.AddTextureResize(vyk::Symbol::FromText("next"), 5, 5, 8, 8);
    ASSERT_TRUE(device.WriteTextureResizeReport());
    const std::string cut = name.substr(0, RenderDevice::kReportLineSize - 2) + "\n";
    EXPECT_EQ(ScratchFolder::Read(ReportPath()), "Texture Resize\n\n" + cut + "next is rescaled from 5x5 to 8x8\n");
}

TEST_F(TextureResizeReportTest, ReportThatCannotBeWrittenIsReported)
{
    // A folder where the report would go.
    home.Write("data/Ashgrave 2/texture_resize.txt/keep", "");
    device.AddTextureResize(vyk::Symbol::FromText("wall"), 100, 60, 128, 64);
    LogCapture log;
    EXPECT_FALSE(device.WriteTextureResizeReport());
    EXPECT_TRUE(log.Has({"RenderDevice::WriteTextureResizeReport: cannot write '", ReportPath().c_str()}))
        << log.All();
}

// Without the fixture no program options are loaded, so there is no data folder to find. A record
// is still needed, as with none there would be nothing to write.
TEST(RenderDeviceReportTest, WithoutDataFolderTheReportIsRefusedWithAMessage)
{
    SymbolScope symbols;
    RecordingRenderDevice device;
    device.AddTextureResize(vyk::Symbol::FromText("wall"), 100, 60, 128, 64);
    LogCapture log;
    EXPECT_FALSE(device.WriteTextureResizeReport());
    EXPECT_TRUE(log.Has({"there is no user data folder to write 'texture_resize.txt' to"})) << log.All();
}

// What the render system made and unmade, in order.
std::string g_events;

class EventDevice : public RecordingRenderDevice {
public:
    ~EventDevice() override { g_events += "device deleted;"; }
    void Shutdown() override { g_events += "device shut down;"; }
};

class EventLightingManager : public vyk::ResourceLoader {
public:
    EventLightingManager() : ResourceLoader("lights") {}
    ~EventLightingManager() override { g_events += "lighting deleted;"; }
};

vyk::RenderDevice* MakeEventDevice()
{
    g_events += "device made;";
    return new EventDevice;
}

vyk::ResourceLoader* MakeEventLighting()
{
    g_events += "lighting made;";
    return new EventLightingManager;
}

// Lighting is made once the device exists and goes while it still does, and the device is shut
// down before it is deleted. The events are cleared between phases so that each comparison sees
// the order of one phase.
TEST(RenderSystemTest, DeviceComesFirstAndGoesLast)
{
    g_events.clear();
    vyk::SetRenderSystemMakers(MakeEventDevice, MakeEventLighting);
    vyk::CreateRenderSystem();
    ASSERT_NE(RenderDevice::Instance(), nullptr);
    EXPECT_NE(vyk::GetLightingManager(), nullptr);
    EXPECT_EQ(g_events, "device made;lighting made;");

    g_events.clear();
    vyk::DestroyRenderSystem();
    EXPECT_EQ(g_events, "lighting deleted;device shut down;device deleted;");
    EXPECT_EQ(RenderDevice::Instance(), nullptr);
    EXPECT_EQ(vyk::GetLightingManager(), nullptr);

    // Without a device only the lighting manager comes and goes.
    g_events.clear();
    vyk::SetRenderSystemMakers(nullptr, MakeEventLighting);
    vyk::CreateRenderSystem();
    vyk::DestroyRenderSystem();
    EXPECT_EQ(g_events, "lighting made;lighting deleted;");
    // The makers are global and stay set until replaced, so they are taken out for the tests that
    // follow.
    vyk::SetRenderSystemMakers(nullptr, nullptr);
}

} // namespace

namespace {

// A queued line carries a colour and a point for either end but is drawn in one colour, that of
// its first end: the line from (0, 0, 0) to (1, 2, 3) is queued with red and green ends and drawn
// red throughout.
TEST(RenderDeviceTest, TheDebugLineQueueDrawsItsLinesInOrderInTheirFirstColourUntilCleared)
{
    RecordingRenderDevice device;
    vyk::DebugLineQueue& lines = device.DebugLines();
    lines.Add({{1, 0, 0, 1}, {0, 0, 0}, {0, 1, 0, 1}, {1, 2, 3}});
    lines.Add({{0, 0, 1, 0.5f}, {4, 5, 6}, {1, 1, 1, 1}, {7, 8, 9}});
    lines.Draw(device);
    EXPECT_EQ(device.Mismatch({{RenderOp::DrawLine, {0, 0, 0, 1, 2, 3, 1, 0, 0, 1}},
                               {RenderOp::DrawLine, {4, 5, 6, 7, 8, 9, 0, 0, 1, 0.5}}}),
              "");
    lines.Clear();
    device.ClearCalls();
    lines.Draw(device);
    EXPECT_TRUE(device.Calls().IsEmpty());
}

} // namespace
