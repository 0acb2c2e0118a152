#pragma once

#include "tests/support/CountingNativeType.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SourcePackages.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/EtpFile.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace regiontest {

// The region code's neighbours over files in memory: resources rooted in a lower-case folder of the
// temporary folder, since resolved paths are lower case (where the ".gos" export is written, removed with
// the fixture), entity templates by bare name, etemplate headers, and a script manager with
// the native type "waypoints" and a "creatures" package holding the script classes door and lever.
// Templates name the script class of their type: gate and lever are doors and levers, rock has none.
class RegionFixture : public testing::Test {
protected:
    RegionFixture()
    {
        vyk::CreateResourceManager(root.c_str())->SetLoadOverrideFile(false);
        vyk::StreamedFileLoader::Create();
        vyk::EtpFile::ForgetUnknownFlagWarning();
        Write("assets/etypes/list.txt", "assets/etypes/gate.etp\nassets/etypes/lever.etp\nassets/etypes/rock.etp\n"
                                        "assets/etypes/ghost.etp\nassets/etypes/guard.etp\n");
        Write("assets/etypes/gate.etp", "goscript door\n");
        Write("assets/etypes/lever.etp", "goscript lever\n");
        Write("assets/etypes/rock.etp", "model rock\n");
        Write("assets/etypes/ghost.etp", "goscript phantom\n");
        scripts->RegisterNativeType(new CountingNativeType("waypoints"));
        EXPECT_TRUE(packages.Add("creatures", "script Door { }\nscript Lever : Door { }\n"));
        packages.Compile();
    }
    ~RegionFixture() override
    {
        vyk::StreamedFileLoader::Destroy();
        vyk::DestroyResourceManager();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // A file of the data tree, in memory.
    void Write(const std::string& path, const std::string& text) { memory.backEnd->files[root + path] = text; }
    int32_t Id(const char* text) { return scripts->Names().Intern(vyk::String::FromText(text)); }
    // The region package's own script of the name, or null.
    static vyk::ScriptSource* Script(const RegionDBase& region, const char* name)
    {
        const vyk::PackageSource* source = region.PackageSource();
        const int32_t id = vyk::ScriptManager::Instance()->Names().Intern(vyk::String::FromText(name));
        return source ? source->Scripts().FindValue(uint16_t(id)).Get() : nullptr;
    }

    SymbolScope symbols;
    std::string root = (std::filesystem::temp_directory_path() / ("vykregion-" + std::to_string(getpid()))).string() + "/";
    ScopedMemoryFileSystem memory;
    vyktest::ScopedService<vyk::StreamManager> streams;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    vyktest::ScopedService<vyk::EtemplateHeader> headers;
    vyktest::ScopedService<vyk::ScriptManager> scripts;
    SourcePackages packages;
    LogCapture log;
};

} // namespace regiontest
