#pragma once

#include "tests/support/EngineScope.h"
#include "tests/support/TestText.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/creature/CreatureFactory.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

// A creature class built as the game builds it, from its shipped template, tune values and header, read
// from the game's data folder (VYK_GAME_DATA) into memory files, with the box creature's model standing in
// for the one in the data.
class ShippedClassFixture : public EngineFixture {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        services = {EngineService::Behaviors, EngineService::TuneData, EngineService::Models};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
    }
    void TearDown() override
    {
        RemoveAllCreatureFactories();
        EngineFixture::TearDown();
    }

    // The shipped files of the class: its template and values with the template list, and its header
    // under the name the template's lower-cased behaviour asks for.
    void UseShippedClass(std::initializer_list<const char*> etypes, const std::string& header,
                         const std::string& askedHeader)
    {
        for (const char* name : etypes)
            files.backEnd->files[Cat(kRoot, "assets/etypes/", name)] = GameFile(Cat("assets/etypes/", name));
        files.backEnd->files[Cat("src/etemplates/", askedHeader)] = GameFile(Cat("src/etemplates/", header));
        new vyk::AnimModel(vyk::Symbol::FromText("boxcreature"), vyk::ModelManager::Instance(),
                           vyk::Array<vyk::BoneData>(), nullptr, nullptr);
    }

    static std::string GameFile(const std::string& path)
    {
        std::ifstream in(Cat(VYK_GAME_DATA, "/", path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ScopedMemoryFileSystem files;
};
