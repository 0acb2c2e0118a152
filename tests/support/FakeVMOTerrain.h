/*
 * Lets a test watch what reaches a terrain: render data handed over is merged into the terrain's
 * own data, while states and the active flag are simply recorded. NewVMOModel builds a small model
 * to put beneath such a terrain, using Repeated to fill elements whose records are all alike.
 */
#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/vmo/VMOTerrain.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <vector>

namespace vyktest {

// A terrain whose render instance holds data over its model's and merges what it is handed, as the
// scene's render instances do.
class FakeVMOTerrain final : public vyk::VMOTerrain {
public:
    // With a null model no data is made: GetRenderData then answers null, and SetRenderData and
    // Element, which use the data unchecked, must not be called.
    FakeVMOTerrain(const char* terrainName, vyk::RenderModelData* model) : name(vyk::Symbol::FromText(terrainName))
    {
        if (model) {
            data = new vyk::RenderModelData;
            data->SetParent(model);
        }
    }

    vyk::Symbol GetName() const override { return name; }
    vyk::RefCountPtr<vyk::RenderModelData> GetRenderData() const override { return data; }
    void SetRenderData(vyk::RenderModelData* handed) override
    {
        // Counts calls, not changes, so handing over the same data twice gives 2.
        ++handOvers;
        data->MergeFrom(*handed);
    }
    void SetRenderState(int32_t value) override { renderStates.push_back(value); }
    void SetVMOActive(bool on) override { active = on; }

    template <typename E>
    const E* Element(int32_t slot) const
    {
        return data->GetEffectiveElementAs<E>(slot);
    }

    vyk::Symbol name;
    vyk::RefCountPtr<vyk::RenderModelData> data;
    int handOvers = 0;
    std::vector<int32_t> renderStates;
    bool active = false;
};

// Only E has to be named, as Record follows from the argument. The element comes back as a bare
// pointer from new, for the caller to hand on.
template <typename E, typename Record>
inline E* Repeated(int32_t count, const Record& record)
{
    auto* element = new E;
    for (int32_t i = 0; i < count; ++i)
        element->records.Add(record);
    return element;
}

// A model of four vertices on the x axis at 0, 1, 2 and 3, with the direction elements asked for.
inline vyk::RefCountPtr<vyk::RenderModelData> NewVMOModel(bool positions, bool colors, bool texCoords)
{
    using Slot = vyk::RenderModelElementIndex;
    vyk::RefCountPtr<vyk::RenderModelData> model = new vyk::RenderModelData;
    auto* vertices = new vyk::RME_Vectors;
    for (int32_t i = 0; i < 4; ++i)
        vertices->records.Add({float(i), 0, 0});
    // Every element set here holds four records, one for each vertex; keep the counts equal when
    // changing the number of vertices.
    model->SetElementMarked(Slot::position, vertices);
    model->SetElementMarked(Slot::diffuse, Repeated<vyk::RME_modelcolors>(4, vyk::ModelColor{10, 10, 10, 255}));
    model->SetElementMarked(Slot::uvs0, Repeated<vyk::RME_texcoords>(4, vyk::TexCoord{0, 0}));
    // An element not asked for is never set, so a test can try each kind of direction alone. This
    // one points along y, where all four vertices start at 0.
    if (positions)
        model->SetElementMarked(Slot::vmopdir, Repeated<vyk::RME_Vectors>(4, vyk::Vec3{0, 5, 0}));
    if (colors)
        model->SetElementMarked(Slot::vmocdir, Repeated<vyk::RME_modelcolors>(4, vyk::ModelColor{255, 0, 0, 255}));
    if (texCoords)
        model->SetElementMarked(Slot::vmouvdir, Repeated<vyk::RME_texcoords>(4, vyk::TexCoord{1, 1}));
    return model;
}

} // namespace vyktest
