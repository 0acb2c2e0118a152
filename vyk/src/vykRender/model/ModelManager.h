#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceRegistry.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cfloat>
#include <cstdint>
#include <memory>

namespace vyk {

class AnimModelInst;
class ChunkOutput;
class EditModel;
class Model;
class Pixmap;
class RenderModelData;

namespace Debug {
class Table;
}

// The resource loader of models (type id "model"): loads cooked models into Models, cooks a model from its
// source file when the stream manager builds one, and keeps every model in a registry by name without
// holding references (a model leaves it in its destructor, only when the entry is its own). While a
// source is being converted (recording), every pixmap the pixmap manager hands out is held until the
// converted model has been loaded. One manager exists; it shows its models in the debug table "Models".
class ModelManager : public ResourceLoader, public Service<ModelManager, AllocKind::Model, "ModelManager"> {
public:
    static constexpr char kTypeId[] = "model";
    // The chunk a model source file holds its model in.
    static constexpr char kSourceChunkId[] = "model";

    ModelManager();
    // Registered models that are held elsewhere outlive the manager, cut loose from it (and listed in the
    // trace); those that nothing ever held are deleted.
    ~ModelManager() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The registered model of the name, reading nothing; else the cooked model read from the input. Either
    // way, unless the name was registered, the held pixmaps are dropped and recording ends. Null when no
    // model could be read or made. No reference is added.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    // Data cooked for another platform is always cooked again.
    bool NeedsNativeBuild(const Symbol&) override { return true; }
    void ListVariants(Array<Symbol>&, const Symbol&, int32_t) override {}
    // Imports the model source file of the name: its "model" chunk is read (one int32 skipped before the
    // record up to header version 4), handed to the lightmap geometry and written cooked. False, with
    // "Error loading model <name> from file <path>.  <reason>", when the file is not a chunk file, holds no
    // "model" chunk first, or its model cannot be read; nothing is written then. Recording stays on after
    // a successful import.
    bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform) override;
    RefCount* Find(const Symbol& name) override;

    // Called with the render data of every model the loader reads, before the model is made from it;
    // null when no hook is set. The class builder sets it for the length of its model loads.
    using RenderDataLoadHook = void (*)(RenderModelData& data);
    void SetRenderDataLoadHook(RenderDataLoadHook hook) { m_renderDataLoadHook = hook; }
    RenderDataLoadHook GetRenderDataLoadHook() const { return m_renderDataLoadHook; }

    // The model of the name (canonicalised), demand-loaded; null when missing. A model found clears the
    // pixmap manager's last missing resource.
    RefCountPtr<Model> GetModel(const Symbol& name);
    // A new instance (the caller's) of the named model at the identity, without an animation source; null
    // when the model is missing. Virtual so that the creature effects' tests can stand in for models.
    virtual AnimModelInst* CreateModelInst(const Symbol& name);

    // The registry entry of the model's name becomes the model.
    void Register(Model* model);
    // Removes the entry of the model's name when the entry is this model: an older model of the name
    // going leaves a newer one findable.
    void Unregister(Model* model);
    const Map<Symbol, Model*>& Models() const { return m_registry.Records(); }

    // Gives a converted source model the stored lightmap geometry of its cell index (0 and up), else of
    // its name, when the geometry database holds a record that matches it.
    void AddCellModel(EditModel& source, int32_t targetPlatform, int32_t cellIndex, const Symbol& name);

    bool IsRecording() const { return m_recording; }
    void SetRecording(bool recording) { m_recording = recording; }
    // Holds the pixmap (one reference) while recording; does nothing otherwise.
    void HoldPixmap(Pixmap* pixmap);
    // Drops every held pixmap and ends recording: after a load, or when a cell group load finishes.
    void ReleaseHeldPixmaps();
    int32_t HeldPixmapCount() const { return m_heldPixmaps.Count(); }

    // Conversion warnings, printed and emptied by ReportWarnings as
    // "ModelWarning:: model <model> idx <index>   <text>".
    void AddWarning(int32_t index, const String& text);
    // Names the model of the first warning of that index.
    void SetWarningModel(int32_t index, const Symbol& model);
    void ReportWarnings();

    // Rebuilds every registered model's geometry, in registry order.
    void RebuildGeometry();

    // The smallest and largest distance of a placed model's vertex from its model's origin, over every
    // placement that counted its vertices (StaticModelInst::AccumulateVertexRadii).
    void CountVertexRadius(float radius)
    {
        m_smallestVertexRadius = radius < m_smallestVertexRadius ? radius : m_smallestVertexRadius;
        m_largestVertexRadius = radius > m_largestVertexRadius ? radius : m_largestVertexRadius;
    }
    float SmallestVertexRadius() const { return m_smallestVertexRadius; }
    float LargestVertexRadius() const { return m_largestVertexRadius; }

private:
    struct Warning {
        int32_t index;
        Symbol model;
        String text;
    };

    ResourceRegistry<Model> m_registry{AllocKind::Model};
    bool m_recording = false;
    RenderDataLoadHook m_renderDataLoadHook = nullptr;
    Array<RefCountPtr<Pixmap>> m_heldPixmaps;
    Array<Warning> m_warnings;
    std::unique_ptr<Debug::Table> m_debugView;
    float m_smallestVertexRadius = FLT_MAX;
    float m_largestVertexRadius = 0.0f;
};

} // namespace vyk
