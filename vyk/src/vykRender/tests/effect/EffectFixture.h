#pragma once

// The effect system as the game makes it, over a memory file system below "c:/game/data/", with the test
// database handed to the particle manager: the fixture of the tests that load definitions.

#include "tests/support/EngineScope.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/effect/EffectFile.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/tests/effect/TestAttrs.h"
#include "vykSys/debug/DebugFlags.h"

#include <string>

namespace efftest {

inline vyk::Symbol S(const char* text)
{
    return vyk::Symbol::FromText(text);
}

class EffectFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Effects};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        database = new TestDatabase();
        vyk::ParticleManager::Instance()->SetDatabase(database);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugEffects, &empty);
    }

    static vyk::EffectManager& Manager() { return *vyk::EffectManager::Instance(); }

    std::string& File(const char* name)
    {
        const vyk::String path =
            vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceEffect, vyk::String::FromText(name));
        return files.backEnd->files[path.CText()];
    }
    void WriteFx(const char* name, const vyk::KeywordTable& table, const char* kind = "particle")
    {
        const vyk::DataBuffer bytes = vyk::WriteEffectFile(S(kind), table);
        File(name) = std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }

    ScopedMemoryFileSystem files;
    TestDatabase* database = nullptr;
};

} // namespace efftest
