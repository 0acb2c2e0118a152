/*
 * Gives lighting tests a running engine whose files are strings in memory and whose options can be
 * set per test. File and HasFile find a file by the path the resource manager resolves, so they
 * work only between SetUp and TearDown. LitModel makes models that the fixture owns, and Group
 * places them as the terrains of a cell group.
 */
#pragma once

// The services static lighting works with (its files come through the streamed file loader), over files in
// memory, and cell groups of placed terrains.

#include "tests/support/CommandLineOptions.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykScene/tests/world/TerrainFakes.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/debug/Options.h"

#include <string>

namespace lightingtest {

// Options with command-line words.
using WordStore = CommandLineOptions;

class LightingFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        // The services, the settings and the option store are put in place before the base SetUp
        // runs, so that they are there when it starts the engine.
        services = {EngineService::Lighting, EngineService::LightingData, EngineService::LightMapGeometry,
                    EngineService::Collision, EngineService::DeferredDeletion, EngineService::Streams,
                    EngineService::StreamedFiles};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        m_previousStore = Args::SetStore(&options);
        EngineFixture::SetUp();
    }
    void TearDown() override
    {
        // The models go while the engine's services still exist. The previous option store returns
        // last, as the current one is a member that dies with the fixture.
        models.clear();
        EngineFixture::TearDown();
        Args::SetStore(m_previousStore);
    }

    // Fetched anew on each call, because tests destroy and recreate the manager.
    vyk::LightingManager& Lighting() { return *vyk::LightingManager::Instance(); }
    static std::string Path(vyk::ResourceType type, const char* name)
    {
        return vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name)).CText();
    }
    // Asking for a missing file creates an empty one, so use HasFile to test for existence.
    std::string& File(vyk::ResourceType type, const char* name) { return files.backEnd->files[Path(type, name)]; }
    bool HasFile(vyk::ResourceType type, const char* name) { return files.backEnd->files.count(Path(type, name)) > 0; }

    // A rigid model named so, lit in the mode, whose placements draw the model data.
    vyk::Model* LitModel(const char* name, int32_t mode, vyk::RenderModelData* modelData = nullptr)
    {
        vyk::KeywordTable attributes;
        // Any mode other than 0 or 1 sets no keyword, and the terrain's render instance then
        // reports mode 2, lightmaps.
        if (mode == 0)
            attributes.SetBool(vyk::ModelKeyword::NoLighting, true);
        else if (mode == 1)
            attributes.SetBool(vyk::ModelKeyword::VertexLighting, true);
        auto* renderObject = new terraintest::PlacingRenderModel;
        renderObject->modelData = modelData;
        models.emplace_back(new vyk::RigidModel(vyk::Symbol::FromText(name), nullptr, renderObject, nullptr, attributes));
        // The list owns the model. The plain pointer survives growth of the list, which moves the
        // smart pointers and not the models.
        return models.back().Get();
    }
    // A group of the name with one terrain per model, terrain i of geometry index i.
    vyk::RefCountPtr<vyk::CellGroup> Group(const char* name, const std::vector<vyk::Model*>& terrainModels)
    {
        vyk::RefCountPtr<vyk::CellGroup> group = new vyk::CellGroup(vyk::Symbol::FromText(name));
        for (size_t i = 0; i < terrainModels.size(); ++i) {
            // Group "crypt" with two models gets the terrains crypt_0 and crypt_1.
            const std::string terrainName = std::string(name) + "_" + std::to_string(i);
            group->AddTerrain(new vyk::Terrain(vyk::Symbol::FromText(terrainName.c_str()), vyk::Matrix(), vyk::Matrix(),
                                               nullptr, terrainModels[i], nullptr, int32_t(i)));
        }
        return group;
    }

    ScopedMemoryFileSystem files;
    WordStore options;
    LogCapture log;
    std::vector<vyk::RefCountPtr<vyk::Model>> models;

private:
    vyk::OptionStore* m_previousStore = nullptr;
};

} // namespace lightingtest
