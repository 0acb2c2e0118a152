#pragma once

#include "tests/support/CommandLineOptions.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykSys/text/String.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>

// Resources under "c:/game/data/", the stream manager with the streamed files, the etemplate headers and
// the tune data over files in memory, with the command line and options of the test. Each test starts
// in normal mode and ends with the bigfile state let go.
class BigFileFixture : public EngineFixture {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        services = {EngineService::Resources, EngineService::Streams, EngineService::StreamedFiles,
                    EngineService::EtemplateHeaders, EngineService::TuneData};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        vyk::BigFile::ForgetLevelName();
        EngineFixture::SetUp();
    }
    void TearDown() override
    {
        vyk::BigFile::Shutdown();
        vyk::BigFile::SetProgressHook(nullptr);
        EngineFixture::TearDown();
    }

    // "usebigfile": 0 normal, 1 loading, 2 recording.
    void UseBigFile(int32_t mode) { options.SetInt("usebigfile", mode); }
    void Write(const std::string& path, const std::string& bytes) { files.backEnd->files[path] = bytes; }
    bool Exists(const std::string& path) const { return files.backEnd->files.count(path) != 0; }
    std::string Root(const std::string& path) const { return kRoot + path; }

    ScopedMemoryFileSystem files;
    ScopedCommandLineOptions options;
    LogCapture log;
};
