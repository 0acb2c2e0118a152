#pragma once

// The effect system as the game makes it, over a memory file system below "c:/game/data/", with a new
// database of the given type handed to the particle manager: the fixture of the tests that load effect
// definitions.

#include "tests/support/EngineScope.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/effect/EffectFile.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykSys/text/Symbol.h"

#include <string>

template <class Database>
class EffectFilesFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Effects};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        database = new Database();
        vyk::ParticleManager::Instance()->SetDatabase(database);
    }

    static vyk::EffectManager& Manager() { return *vyk::EffectManager::Instance(); }

    // The bytes of the effect file of that name.
    std::string& File(const char* name)
    {
        const vyk::String path =
            vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceEffect, vyk::String::FromText(name));
        return files.backEnd->files[path.CText()];
    }
    void WriteFx(const char* name, const vyk::KeywordTable& table, const char* kind = "particle")
    {
        const vyk::DataBuffer bytes = vyk::WriteEffectFile(vyk::Symbol::FromText(kind), table);
        File(name) = std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }

    ScopedMemoryFileSystem files;
    Database* database = nullptr;
};
