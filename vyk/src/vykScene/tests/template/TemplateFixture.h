#pragma once

#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/template/EtemplateHeader.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>

// The services an etemplate header needs, over files in memory: headers are written into files[...] under
// the paths the header code asks for ("src/etemplates/..." while no game names a data path).
class TemplateFixture : public ::testing::Test {
protected:
    using LoaderService = vyk::Service<vyk::StreamedFileLoader, vyk::AllocKind::TqCommon, "StreamedFileLoader">;

    void Write(const std::string& path, const std::string& text) { memory.backEnd->files[path] = text; }

    SymbolScope symbols;
    ScopedMemoryFileSystem memory;
    vyktest::ScopedService<vyk::StreamManager> streams;
    vyktest::ScopedService<LoaderService, vyk::StreamedFileLoader> loader{S("")};
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    vyktest::ScopedService<vyk::EtemplateHeader> headers;
    LogCapture log;
};
