#pragma once

// Picture tests of the world: the render device over OpenGL (GlScene.h) with a scratch install whose
// "data" folder the hard-disk file system reads, and the engine services a test asks for started on it.

#include "tests/support/EngineScope.h"
#include "tests/support/GlScene.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykScene/world/CellGroup.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

// Sets up the device and the scratch install with its empty "data" folder, then, unless the test is
// skipped, the test's scene (SetUpScene), which copies its files there and starts the services. What the
// test made goes before the services, the file system and the install, and all of them before the device.
class GlWorldSceneFixture : public GlSceneFixture {
protected:
    void SetUp() final
    {
        GlSceneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(vyk::SetInstallPath(scratch.Path().c_str()));
        scratch.MakeFolder("data");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
        SetUpScene();
    }
    virtual void SetUpScene() = 0;
    void ReleaseDeviceObjects() override
    {
        group.Release();
        engine.reset();
        vyk::RenderDevice::SetInstance(nullptr);
        if (vyk::FileSystemManager::Instance())
            vyk::DeleteFileSystemManager();
        vyk::SetInstallPath("");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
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
