#pragma once

// Picture tests of the world: the render device over OpenGL (GlScene.h) with a scratch install whose
// "data" folder the hard-disk file system reads, and the engine services a test asks for started on it.

#include "tests/support/EngineScope.h"
#include "tests/support/GlScene.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchInstall.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykScene/world/CellGroup.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

// Once the device is open, sets up the scratch install with its empty "data" folder, then the test's
// world (SetUpWorld), which copies its files there and starts the services. What the test made goes
// before the services, the file system and the install, and all of them before the device.
class GlWorldSceneFixture : public GlSceneFixture {
protected:
    void SetUpScene() final
    {
        ASSERT_TRUE(vyk::SetInstallPath(scratch.Path().c_str()));
        scratch.MakeFolder("data");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
        SetUpWorld();
    }
    virtual void SetUpWorld() = 0;
    void ReleaseDeviceObjects() override
    {
        group.Release();
        engine.reset();
        vyk::RenderDevice::SetInstance(nullptr);
        LeaveScratchInstall();
    }

    // The file system on the scratch install and the services on it, without the override file; the
    // device is installed, for models and textures are made for the device installed when they load.
    void StartEngine(std::initializer_list<EngineService> services)
    {
        vyk::CreateFileSystemManager(vyk::String());
        EngineSettings engineSettings;
        engineSettings.loadOverrideFile = false;
        engine.emplace(services, engineSettings);
        vyk::RenderDevice::SetInstance(render.get());
    }

    LogCapture log;
    ScratchFolder scratch;
    std::optional<EngineScope> engine;
    vyk::RefCountPtr<vyk::CellGroup> group;
};
