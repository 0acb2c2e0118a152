#pragma once

// Stand-ins for what the render data meets from the layers around it (the device's pixmaps and render
// contexts, the animation runtime's skeletons and instances), and a small shared model to override.

#include "tests/support/FakePixmap.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <map>
#include <vector>

namespace rendertest {

using Slot = vyk::RenderModelElementIndex;

using FakePixmap = vyktest::FakePixmap;

// A skeleton of that many joints, each its own root.
struct UnlinkedRecords {
    explicit UnlinkedRecords(int32_t joints)
    {
        for (int32_t i = 0; i < joints; ++i) {
            vyk::BoneData joint;
            joint.parentMatrixIndex = -1;
            records.Add(joint);
        }
    }
    vyk::Array<vyk::BoneData> records{vyk::AllocKind::Model};
};
class FakeSkeleton : private UnlinkedRecords, public vyk::Skeleton {
public:
    explicit FakeSkeleton(int32_t joints) : UnlinkedRecords(joints), vyk::Skeleton(&records) {}
};

// Answers texture offsets from a map and records every key it was asked for.
class FakeAnimationInst : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    explicit FakeAnimationInst(bool* deleted = nullptr) : m_deleted(deleted) {}
    ~FakeAnimationInst() override
    {
        if (m_deleted)
            *m_deleted = true;
    }

    bool HasSource() const override { return source; }
    bool HasOffsetData() const override { return !offsets.empty(); }
    bool GetTextureOffset(uint32_t key, vyk::Vec3* offset) override
    {
        asked.push_back(key);
        auto found = offsets.find(key);
        if (found == offsets.end())
            return false;
        *offset = found->second;
        return true;
    }

    bool source = true;
    std::map<uint32_t, vyk::Vec3> offsets;
    std::vector<uint32_t> asked;

private:
    bool* m_deleted;
};

// A recording device's context bound to the model's data, as a render object binds it.
class FakeContext : public vyk::RecordingRenderContext {
public:
    FakeContext(vyk::RenderModelData* modelData, vyk::AnimationInst* skeletonInstance = nullptr,
                const vyk::Skeleton* skeleton = nullptr)
        : RecordingRenderContext(vyk::Matrix(), 0xFFFF, skeletonInstance, skeleton)
    {
        SetModelData(modelData);
    }
};

// The material ids of the shared model's four entries: two share id 7.
inline constexpr int32_t kMaterialIds[] = {7, 9, 7, 11};
inline constexpr int32_t kEntryCount = 4;

// A model's shared data: four material entries, and for layer 0 a colour and a control record per entry
// (entry i's kind-2 colour is (i / 10, 0, 0, 1)) and textures of 3, 0, 2 and 1 frames showing frame 0.
struct SharedModel {
    SharedModel()
    {
        auto* entries = new vyk::RME_material_controls;
        auto* colors = new vyk::RME_matlyr_colors;
        auto* controls = new vyk::RME_matlyr_controls;
        auto* textures = new vyk::RME_pixmaps;
        const int32_t frameCounts[kEntryCount] = {3, 0, 2, 1};
        for (int32_t i = 0; i < kEntryCount; ++i) {
            entries->records.Add(vyk::MaterialControl{kMaterialIds[i], 0, 1});
            vyk::MatLyrColor color;
            color.colors[0] = {static_cast<float>(i) / 10.0f, 0.0f, 0.0f, 1.0f};
            colors->records.Add(color);
            controls->records.Add(vyk::MatLyrControls());
            vyk::PixmapEntry texture;
            for (int32_t f = 0; f < frameCounts[i]; ++f)
                texture.frames.Add(new FakePixmap);
            if (frameCounts[i] > 0) {
                texture.currentPixmap = texture.frames[0];
                texture.currentFrame = 0;
            }
            textures->records.Add(texture);
        }
        data->SetElementMarked(Slot::mtlctrl, entries);
        data->SetElementMarked(Slot::mlyrcolr0, colors);
        data->SetElementMarked(Slot::mlyrctrl0, controls);
        data->SetElementMarked(Slot::texture0, textures);
        data->ClearDirtyMask();
    }

    const vyk::RME_matlyr_colors& Colors() const
    {
        return *data->GetElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0);
    }
    const vyk::RME_matlyr_controls& Controls() const
    {
        return *data->GetElementAs<vyk::RME_matlyr_controls>(Slot::mlyrctrl0);
    }
    const vyk::RME_pixmaps& Textures() const { return *data->GetElementAs<vyk::RME_pixmaps>(Slot::texture0); }

    // An instance's data over the model: empty, its parent the model's data.
    vyk::RefCountPtr<vyk::RenderModelData> NewInstance() const
    {
        vyk::RefCountPtr<vyk::RenderModelData> instance = new vyk::RenderModelData;
        instance->SetParent(data.Get());
        return instance;
    }

    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
};

} // namespace rendertest
