#pragma once

// Placements for terrains in tests: a rigid render object whose instances keep what they were made with.

#include "vykRender/device/RenderObject.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace terraintest {

using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::RenderModelData;

// A placement that keeps what it was made with and notes the render-state values it is handed.
class FakePlacement final : public vyk::StaticModelInst {
public:
    explicit FakePlacement(vyk::StaticModelInstRecord& record)
        : StaticModelInst(record.model, record.terrain, record.transform, record.ambientSource, record.sky != 0,
                          record.lightingMode, record.placementFlag),
          transform(record.transform), data(record.renderData), sky(record.sky)
    {
        record.renderData = nullptr;
    }

    const Matrix& GetTransform() const override { return transform; }
    bool Draw() override { return false; }
    RenderModelData* GetRenderData() const override { return data.Get(); }
    void ReleaseSourceElements(int32_t value) override { renderStates.push_back(value); }

    Matrix transform;
    RefCountPtr<RenderModelData> data;
    uint8_t sky;
    std::vector<int32_t> renderStates;
};

// A rigid render object that makes fake placements and keeps the name it is told.
class PlacingRenderModel final : public vyk::RigidRenderModel {
public:
    void Draw(vyk::RenderContext*) override {}
    void AttachContext(vyk::RenderContext*) override {}
    vyk::RenderObjectState* GetState() override { return nullptr; }
    RenderModelData* GetRenderData() override { return modelData.Get(); }
    void SetName(const char* text) override { name = text; }
    bool GetFlag() override { return false; }
    vyk::StaticModelInst* CreateInstance(vyk::StaticModelInstRecord& record) override
    {
        auto* placement = new FakePlacement(record);
        // Like the device's placements, one without data of its own draws the model's.
        if (!placement->data && modelData) {
            placement->data = new RenderModelData;
            placement->data->SetParent(modelData.Get());
        }
        return placement;
    }
    void MarkSkySphere() override {}

    std::string name;
    // The model's render data; null for none.
    RefCountPtr<RenderModelData> modelData;
};

} // namespace terraintest
