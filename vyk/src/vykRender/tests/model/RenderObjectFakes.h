#pragma once

// Stand-ins for the device's render objects and their builder, for the model resource and instance tests:
// each object keeps what was asked of it, and a device hands out the fake builder and a view position the
// test sets.

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace rendertest {

// Counts, flags and a float a test chooses.
class FakeRenderState : public vyk::RenderObjectState {
public:
    bool GetFlag(int32_t kind) const override { return kind >= 0 && kind < 7 && flags[kind]; }
    int32_t GetCount(int32_t kind) const override { return kind >= 0 && kind < 3 ? counts[kind] : -1; }
    float GetFloat(int32_t) const override { return value; }

    bool flags[7] = {};
    int32_t counts[3] = {};
    float value = 0.0f;
};

// What a render object was asked: the contexts drawn with (and the level and draw flags each draw saw),
// the attachments, hooks, and whether it was deleted.
struct RenderObjectRecord {
    struct DrawCall {
        vyk::RenderContext* context;
        uint16_t lodIndex;
        uint16_t drawFlags;
    };
    std::vector<DrawCall> draws;
    std::vector<int32_t> attachedLevels;
    std::vector<int32_t> hooks;
    int32_t released = 0;
    bool deleted = false;
};

class FakeAnimRenderModel : public vyk::AnimRenderModel {
public:
    FakeAnimRenderModel(vyk::RenderModelData* data, RenderObjectRecord* record) : m_data(data), m_record(record) {}
    ~FakeAnimRenderModel() override { m_record->deleted = true; }

    void InstanceHook(int32_t value, vyk::AnimationInst*, uint16_t) override { m_record->hooks.push_back(value); }
    void Draw(vyk::RenderContext* context) override
    {
        m_record->draws.push_back({context, context->LodIndex(), context->DrawFlags()});
    }
    void ModelHook(int32_t value) override { m_record->hooks.push_back(value); }
    // Binds the context to the object's data, as the device's objects do.
    void AttachContext(vyk::RenderContext* context, int32_t levelIndex) override
    {
        m_record->attachedLevels.push_back(levelIndex);
        static_cast<vyk::RecordingRenderContext*>(context)->SetModelData(m_data.Get());
    }
    vyk::RenderObjectState* GetState() override { return state; }
    vyk::RenderModelData* GetRenderData() override { return m_data.Get(); }
    void ReleaseSourceElements() override { ++m_record->released; }

    vyk::RenderObjectState* state = nullptr;

private:
    vyk::RefCountPtr<vyk::RenderModelData> m_data; // kept, as the device's objects keep theirs
    RenderObjectRecord* m_record;
};

class FakeRigidRenderModel : public vyk::RigidRenderModel {
public:
    FakeRigidRenderModel(vyk::RenderModelData* data, RenderObjectRecord* record) : m_data(data), m_record(record) {}
    ~FakeRigidRenderModel() override { m_record->deleted = true; }

    void Draw(vyk::RenderContext* context) override
    {
        m_record->draws.push_back({context, context->LodIndex(), context->DrawFlags()});
    }
    void AttachContext(vyk::RenderContext* context) override
    {
        m_record->attachedLevels.push_back(0);
        static_cast<vyk::RecordingRenderContext*>(context)->SetModelData(m_data.Get());
    }
    vyk::RenderObjectState* GetState() override { return state; }
    vyk::RenderModelData* GetRenderData() override { return m_data.Get(); }
    void SetName(const char* newName) override { name = newName; }
    bool GetFlag() override { return true; }
    vyk::StaticModelInst* CreateInstance(vyk::StaticModelInstRecord&) override { return nullptr; }
    void MarkSkySphere() override { ++skyMarks; }
    bool GetBoundingBox(vyk::Vec3* minimum, vyk::Vec3* maximum) override
    {
        if (!hasBox)
            return false;
        *minimum = boxMinimum;
        *maximum = boxMaximum;
        return true;
    }

    std::string name;
    int32_t skyMarks = 0;
    vyk::RenderObjectState* state = nullptr;
    bool hasBox = false;
    vyk::Vec3 boxMinimum;
    vyk::Vec3 boxMaximum;

private:
    vyk::RefCountPtr<vyk::RenderModelData> m_data; // kept, as the device's objects keep theirs
    RenderObjectRecord* m_record;
};

// Builds fake render objects, each with a record of its own kept here, or none when told so.
class FakeRenderModelBuilder : public vyk::RenderModelBuilder {
public:
    vyk::AnimRenderModel* CreateAnimRenderModel(vyk::RenderModelData* data) override
    {
        if (refuses)
            return nullptr;
        records.emplace_back();
        return lastAnim = new FakeAnimRenderModel(data, &records.back());
    }
    vyk::RigidRenderModel* CreateRigidRenderModel(vyk::RenderModelData* data) override
    {
        if (refuses)
            return nullptr;
        records.emplace_back();
        return lastRigid = new FakeRigidRenderModel(data, &records.back());
    }

    bool refuses = false;
    // Stable addresses: the objects keep pointers to their records.
    std::deque<RenderObjectRecord> records;
    FakeAnimRenderModel* lastAnim = nullptr;
    FakeRigidRenderModel* lastRigid = nullptr;
};

// A recording device with the fake builder and a view position set by the test. Its contexts are
// RecordingRenderContexts, which the fake objects bind to their data.
class ModelDevice : public vyk::RecordingRenderDevice {
public:
    ModelDevice() : builder(new FakeRenderModelBuilder) { SetBuilders(builder, nullptr); }

    void GetViewPosition(vyk::Vec3* out) const override { *out = view; }

    FakeRenderModelBuilder* builder; // owned by the device
    vyk::Vec3 view;
};

} // namespace rendertest
