/*
 * Turns an entity template into a creature factory and makes the init data for creatures of that
 * class. BuildFromEtp loads the template, then gathers the model, reels, behaviour and tune data
 * in turn, holding them in owning locals so that an early return lets them go. Tune data can name
 * further classes, so the names of classes under construction sit on a static stack that stops a
 * class from being built inside its own build. DefaultInitImage and LoadActorImage work apart from
 * that path: they produce struct images from a class's intro header, and DetachRecord copies such
 * an image into a raw block.
 */
#include "vykScene/creature/CreatureClass.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/ShadowEdges.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/EtpFile.h"
#include "vykScene/template/TuneData.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/containers/Set.h"
#include "vykSys/log/DebugLog.h"

#include <cstdio>
#include <cstring>
#include <memory>

using vyk::RefCountPtr;
using vyk::String;
using vyk::Symbol;

namespace {

// Stands in when a template gives neither behaviour nor script. The behaviour manager must know
// this name too, or BuildFromEtp still ends in null.
constexpr const char* kFallbackBehavior = "donothing";

// The classes whose build is under way, innermost last.
vyk::Array<String>& Building()
{
    // Shared by nested builds: a class reached through another's references sees the outer names
    // here.
    static vyk::Array<String> building(vyk::AllocKind::CreatureFactories);
    return building;
}

void BuildShadowEdgesOnLoad(vyk::RenderModelData& data)
{
    // EnsureShadowEdges keeps to the builder's rule: only data without edges and with more than
    // kShadowEdgeMinPrimitives primitives.
    static_assert(vyk::kMinShadowTriangles == CreatureClass::kShadowEdgeMinPrimitives + 1);
    // With the limit at 15 the assert pins the builder's minimum at 16 triangles, so changing one
    // constant without the other stops the compile.
    vyk::EnsureShadowEdges(data);
}

// A class's tune image until its factory takes it.
struct TuneDeleter {
    // The image is an untyped block, so it goes back through operator delete with no destructor
    // run; unique_ptr's default deleter cannot handle void.
    void operator()(void* image) const { ::operator delete(image); }
};
using TuneRecord = std::unique_ptr<void, TuneDeleter>;

// Installs the shadow-edge hook for the life of the scope when asked; the hook is cleared at the end
// whatever happened.
class LoadHookScope {
public:
    // A null m_models means nothing was installed, either because it was not asked for or because
    // there is no model manager; Remove then does nothing.
    explicit LoadHookScope(bool install) : m_models(install ? vyk::ModelManager::Instance() : nullptr)
    {
        if (m_models)
            m_models->SetRenderDataLoadHook(BuildShadowEdgesOnLoad);
    }
    ~LoadHookScope() { Remove(); }
    // A copy would clear the hook when it died, while the first scope still needs it.
    LoadHookScope(const LoadHookScope&) = delete;
    LoadHookScope& operator=(const LoadHookScope&) = delete;

    // May be called before the scope ends; nulling m_models makes the destructor's later call
    // harmless. The hook is set to null and an earlier one is not restored, so these scopes must
    // not be nested.
    void Remove()
    {
        if (m_models)
            m_models->SetRenderDataLoadHook(nullptr);
        m_models = nullptr;
    }

private:
    vyk::ModelManager* m_models;
};

// Marks the class as under construction for the life of the scope.
class BuildingScope {
public:
    explicit BuildingScope(const String& className) { Building().Add(className); }
    // Scopes end in reverse order of their start, so the last entry is this scope's own name.
    ~BuildingScope() { Building().RemoveAt(Building().Count() - 1); }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;
};

RefCountPtr<vyk::Model> GetModel(const String& name)
{
    // Without a manager the result is null, which callers treat like a model that was not found.
    vyk::ModelManager* models = vyk::ModelManager::Instance();
    return models ? models->GetModel(Symbol::FromString(name)) : RefCountPtr<vyk::Model>();
}

// "name=distance"; a missing or unreadable distance is 0.
void SplitLod(const String& entry, String& name, float& distance)
{
    // Set first because sscanf leaves the variable untouched when no number follows. For
    // "crate_low=12.5" the sign is at index 9, the name becomes "crate_low" and parsing starts at
    // index 10, giving 12.5.
    distance = 0.0f;
    const uint32_t equals = entry.FindCText("=", 0);
    if (equals == String::kNotFound) {
        name = entry;
        return;
    }
    name = String::Substring(entry, 0, equals);
    std::sscanf(entry.CText() + equals + 1, "%f", &distance);
}

// Adds the template's further models as levels of detail and stops with false at the first one
// missing. An animated model that already has two or more LOD render objects is left as it is, so
// fetching a shared model for a second class does not add its levels twice.
bool LoadLods(vyk::Model& model, const vyk::EtpFile& etp)
{
    vyk::AnimModel* anim = model.AsAnimModel();
    if (etp.models.Count() <= 1 || (anim && anim->LodRenderObjects().Count() >= 2))
        return true;
    // Entry 0 is the main model, which LoadClassModel has fetched already.
    for (int32_t i = 1; i < etp.models.Count(); ++i) {
        String name;
        float distance = 0.0f;
        SplitLod(etp.models[i], name, distance);
        RefCountPtr<vyk::Model> lod = GetModel(name);
        if (!lod)
            return false;
        model.AddLOD(lod, distance);
    }
    return true;
}

// Whether other classes share the model: then its collision geometry is theirs too. A bigfile's set holds
// its own reference to every model in it, so while loading from bigfiles the count says nothing and the
// classes built already on the model decide.
bool ModelIsShared(const vyk::Model& model, int32_t referenceCount)
{
    if (vyk::BigFile::LoadingEnabled())
        return AnyCreatureFactoryHasModel(&model);
    // The count was read while LoadClassModel held one reference itself, so 1 means no other
    // holder and 2 or more means sharing.
    return referenceCount > 1;
}

void ReplaceCollision(const String& className, vyk::Model& model, int32_t referenceCount, vyk::EtpFile& etp)
{
    if (etp.collisionSpheres.IsEmpty())
        return;
    // Refusing is not a build failure. A shared model that has no collision model yet does get the
    // spheres, since there is nothing to displace.
    if (ModelIsShared(model, referenceCount) && model.GetCollisionModel()) {
        DebugPrint("Entity type %s %s%s", className.CText(),
                   "shares a model with other creatures and so replacing the collision geometry would affect the "
                   "other creatures and could also cause the game to crash\n",
                   "Not replacing the collision geometry.\n");
    } else {
        vyk::Array<vyk::CollisionModel::SphereDesc> spheres(vyk::AllocKind::CollTemp);
        for (const vyk::EtpCollisionSphere& entry : etp.collisionSpheres) {
            vyk::CollisionModel::SphereDesc sphere;
            // Template spheres carry just a height, so their centres line up on the model's z
            // axis.
            sphere.centre = vyk::Vec3{0.0f, 0.0f, float(entry.z)};
            sphere.radius = float(entry.radius);
            // A kind of 0 is replaced by 1, while for instance 3 stays 3.
            sphere.kind = uint8_t(entry.flagsLow == 0 ? 1 : entry.flagsLow);
            sphere.attribute = uint8_t(entry.flagsHigh);
            spheres.Add(sphere);
        }
        model.SetCollisionModel(vyk::CollisionModel::CreateFromSpheres(spheres));
    }
    // The factory is handed this same template later and finds the list empty whether the spheres
    // were applied or refused.
    etp.collisionSpheres.Clear();
}

// The template's reels, anims then placeholders for the dummy anims that are not registered; false when
// an anim is missing.
bool GatherReels(const vyk::EtpFile& etp, CreatureFactory::ReelList& reels)
{
    vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance();
    // With no animation system, a template that names no anims can still be built, with an empty
    // reel list.
    if (!animations)
        return etp.anims.IsEmpty() && etp.dummyAnims.IsEmpty();
    for (const String& name : etp.anims) {
        RefCountPtr<vyk::AnimReel> reel = animations->GetReel(Symbol::FromString(name));
        if (!reel)
            return false;
        reels.Add(reel);
    }
    for (const String& name : etp.dummyAnims) {
        const Symbol symbol = Symbol::FromString(name);
        RefCountPtr<vyk::AnimReel> reel = animations->FindReel(symbol);
        if (!reel) {
            // The placeholder is made from an empty chunk but registered under the wanted symbol.
            // The pointer keeps the chunk alive while the reel's constructor reads it.
            RefCountPtr<vyk::AnimReelChunk> empty(new vyk::AnimReelChunk);
            reel = RefCountPtr<vyk::AnimReel>(new vyk::AnimReel(*empty, symbol, animations));
        }
        reels.Add(reel);
    }
    return true;
}

// The main model with its levels of detail, the shadow-edge hook installed around their loads when the
// template keeps render data; null when one is missing. referenceCount: the main model's count as fetched.
RefCountPtr<vyk::Model> LoadClassModel(const vyk::EtpFile& etp, int32_t& referenceCount)
{
    // Has to precede the first GetModel, because the hook acts while render data is being loaded.
    // The destructor clears it on the early returns below.
    LoadHookScope hook(etp.keepRenderModelData);
    // Relies on the caller having checked that the model list is not empty.
    RefCountPtr<vyk::Model> model = GetModel(etp.models[0]);
    if (!model)
        return model;
    // Read before further references are taken, since ReplaceCollision judges sharing by this
    // number.
    referenceCount = model->GetRefCount();
    model->SetLODDistance(etp.vtxBlendLodDist);
    if (!LoadLods(*model, etp))
        return RefCountPtr<vyk::Model>();
    hook.Remove();
    // Comes after the levels of detail are in place; templates that keep render data skip it.
    if (!etp.keepRenderModelData)
        model->ReleaseSourceElements();
    return model;
}

// The class's shared animation, made once per class name; none without reels.
RefCountPtr<vyk::Animation> ClassAnimation(const String& className, const vyk::EtpFile& etp, const vyk::Model& model,
                                           const CreatureFactory::ReelList& reels)
{
    vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance();
    // A null animation is not an error here: the factory is then made without one.
    if (reels.IsEmpty() || !animations)
        return RefCountPtr<vyk::Animation>();
    // The script goes by its resource name: the animation system finds its file.
    return animations->GetAnimation(reels, model.GetSkeleton(), etp.aniScript,
                                    Symbol::FromString(className), nullptr);
}

// The last piece of the path, split at slashes and backslashes.
String LastPathPiece(const String& path)
{
    // Either kind of slash counts: in "etp/base\wolf" the last one is at index 8, so the result is
    // "wolf". A path without any is returned whole.
    const uint32_t separator = path.FindLastOfCText("/\\", path.Length());
    return separator == String::kNotFound ? path : String::Substring(path, separator + 1, path.Length());
}

vyk::FileBuffer* FetchFile(const String& path)
{
    vyk::StreamedFileLoader* loader = vyk::StreamedFileLoader::Instance();
    return loader ? loader->GetFile(path) : nullptr;
}

// Lookups that find nothing pass null on to CollectUnique, which ignores it, so no case checks its
// result. Unknown kinds add nothing.
void ResolveOne(const vyk::ResourceReference& reference, CreatureClass::ResourceList& resources)
{
    const Symbol symbol = Symbol::FromString(reference.name);
    switch (reference.kind) {
    // Can add two entries: the class's factory and the file of its intro header.
    case CreatureClass::kClassReference: {
        CreatureClass::CollectUnique(FindCreatureFactory(reference.name), resources);
        if (vyk::EtemplateHeader* headers = vyk::EtemplateHeader::Instance())
            CreatureClass::CollectUnique(FetchFile(headers->IntroPath(reference.name)), resources);
        break;
    }
    case CreatureClass::kSoundReference:
        // The temporary reference returned by GetSound lasts until the end of the full statement,
        // long enough for CollectUnique to take its own. The model case below depends on the same
        // rule.
        if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
            CreatureClass::CollectUnique(sounds->GetSound(symbol).Get(), resources);
        break;
    case CreatureClass::kEffectReference:
        if (vyk::EffectManager* effects = vyk::EffectManager::Instance())
            CreatureClass::CollectUnique(effects->GetEffect(symbol), resources);
        break;
    case CreatureClass::kModelReference: CreatureClass::CollectUnique(GetModel(reference.name).Get(), resources); break;
    case CreatureClass::kFileReference: CreatureClass::CollectUnique(FetchFile(reference.name), resources); break;
    default: break;
    }
}

bool IsBuilding(const String& className)
{
    for (const String& name : Building()) {
        if (name == className)
            return true;
    }
    return false;
}

} // namespace

// The class name is used for the cycle check, behaviour registration, tune data and animation;
// templateName merely selects which template is loaded.
CreatureFactory* CreatureClass::BuildFromEtp(const String& className, const vyk::Array<String>* models,
                                             const String* templateName)
{
    // Must run before BuildingScope adds the name, or the class would find itself. If A refers to
    // B and B back to A, the inner call prints "A -> B -> A" and returns null while the outer
    // build of A goes on.
    if (IsBuilding(className)) {
        String chain;
        for (const String& name : Building()) {
            chain += name;
            chain.AppendCText(" -> ");
        }
        chain += className;
        DebugPrint("CreatureClass::BuildFromEtp: creature class '%s' refers back to itself (%s); it is not built "
                   "again\n",
                   className.CText(), chain.CText());
        return nullptr;
    }
    // Needs to be a named object: an unnamed temporary would take the name off the list again at
    // once.
    const BuildingScope building(className);

    vyk::EtpFile etp;
    vyk::EtpFile::Load(templateName ? *templateName : className, etp);
    if (models)
        etp.models = *models;
    // LoadClassModel reads the first entry unconditionally. A caller's empty list ends the build
    // too, as it has replaced the template's.
    if (etp.models.IsEmpty())
        return nullptr;

    int32_t referenceCount = 0;
    RefCountPtr<vyk::Model> model = LoadClassModel(etp, referenceCount);
    if (!model)
        return nullptr;
    ReplaceCollision(className, *model, referenceCount, etp);

    CreatureFactory::ReelList reels(vyk::AllocKind::CreatureFactories);
    if (!GatherReels(etp, reels))
        return nullptr;
    CreatureFactory::ReelList deferredReels(vyk::AllocKind::CreatureFactories);
    RefCountPtr<vyk::Animation> animation;
    // The reels go one of two ways: kept back for the factory with no animation made, or turned
    // into the class animation with deferredReels left empty.
    if (etp.waitToUseAnims)
        deferredReels = reels;
    else
        animation = ClassAnimation(className, etp, *model, reels);

    // A copy, so that etp.behavior keeps what the template said; the fallback goes into the copy
    // alone.
    String behavior = etp.behavior;
    if (behavior.IsEmpty() && etp.goScript.IsEmpty()) {
        DebugPrint("\n\tWarning: %s creature class must have either a behavior or a script specified in its etp "
                   "file.\n",
                   className.CText());
        behavior = String::FromText(kFallbackBehavior);
    }
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (behaviors)
        behaviors->RegisterCreature(className, behavior);

    ResourceList resources(vyk::AllocKind::CreatureFactories);
    TuneRecord tuneData;
    int32_t tuneDataSize = 0;
    if (vyk::TuneDataLoader* tunes = vyk::TuneDataLoader::Instance()) {
        vyk::ResourceReferences references;
        tuneData.reset(tunes->Release(className, references, &tuneDataSize));
        // Resolving may lead to other classes being built, which is why this class's name is still
        // on the list at this point.
        if (tuneData)
            ResolveResourceReferences(references, resources);
    }

    const bool known = behaviors && behaviors->FindName(behavior.CText());
    // A script makes up for an unknown behaviour. Without a behaviour manager nothing counts as
    // known, so just classes with a script get through.
    if (!known && etp.goScript.IsEmpty()) {
        // An empty template behaviour has had its warning above, so it is not reported twice.
        if (!etp.behavior.IsEmpty())
            DebugPrint("Warning: No behavior found by the name of '%s' while creating creature class '%s'.\n",
                       etp.behavior.CText(), className.CText());
        return nullptr;
    }
    // Ownership of the tune image passes to the factory through release(); on the earlier returns
    // the unique_ptr frees it.
    auto* factory = new CreatureFactory(className, model.Get(), animation.Get(), behavior, tuneData.release(),
                                        etp.goScript, etp.aniScript, deferredReels, &etp, resources);
    factory->SetTuneDataSize(tuneDataSize);
    factory->parentTuneName = LastPathPiece(etp.parentTune);
    return factory;
}

void CreatureClass::ResolveResourceReferences(const vyk::ResourceReferences& references, ResourceList& resources)
{
    for (const vyk::ResourceReference& reference : references)
        ResolveOne(reference, resources);
}

void CreatureClass::CollectUnique(vyk::RefCount* object, ResourceList& resources)
{
    if (!object)
        return;
    for (const RefCountPtr<vyk::RefCount>& held : resources) {
        // Compares addresses, not names or contents: two distinct objects with equal contents are
        // both kept.
        if (held.Get() == object)
            return;
    }
    resources.Add(RefCountPtr<vyk::RefCount>(object));
}

vyk::StructImage CreatureClass::DefaultInitImage(const String& className, vyk::ResourceReferences* references)
{
    vyk::EtemplateHeader* headers = vyk::EtemplateHeader::Instance();
    if (!headers)
        return vyk::StructImage();
    // Left empty, so that no value overrides a declared default.
    vyk::TemplateValues values;
    return headers->BuildImage(headers->IntroPath(className), values, references, true, nullptr);
}

// The output arguments are filled once the record has been read, even when build is false or no
// headers exist. If the chunk or record cannot be read they keep their former values.
vyk::StructImage CreatureClass::LoadActorImage(vyk::ResourceInput& input, String& name, vyk::Vec3& position,
                                               vyk::Vec3& rotation, String& script,
                                               vyk::ResourceReferences* references, bool build)
{
    vyk::ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header))
        return vyk::StructImage();
    const vyk::DataBuffer payload = input.ReadChunkData();
    vyk::ActorRecord record;
    record.data.reset(new vyk::ActorData);
    const bool read = vyk::ReadActorRecord(payload.Data(), int32_t(payload.Size()), record, String::FromText("actor record"));
    // Done before the result is checked, so the input is out of the chunk even when the record was
    // bad.
    input.LeaveChunk();
    if (!read)
        return vyk::StructImage();

    vyk::ActorData& actor = *record.data;
    name = record.name;
    position = actor.position;
    // Comes before the rotation, script and marker lookups, so that any use marks they leave are
    // still there for BuildImage; clearing later would wipe them.
    actor.values.ClearUsed();
    rotation = actor.GetRotation();
    const vyk::TemplateValue* scriptValue = actor.values.FindForImage(String::FromText("reserved.script"));
    script = scriptValue ? scriptValue->ToText() : String();
    actor.values.FindForImage(String::FromText("reserved.marker"));
    if (!build)
        return vyk::StructImage();
    vyk::EtemplateHeader* headers = vyk::EtemplateHeader::Instance();
    if (!headers)
        return vyk::StructImage();
    // The record's type, not the actor's name, selects the intro header.
    return headers->BuildImage(headers->IntroPath(record.type), actor.values, references, true, nullptr);
}

void* CreatureClass::DetachRecord(const vyk::StructImage& image)
{
    if (image.IsNull())
        return nullptr;
    // The block is a bytewise copy independent of the image, and the caller must free it.
    void* record = ::operator new(size_t(image.Size()));
    std::memcpy(record, image.Bytes(), size_t(image.Size()));
    return record;
}
