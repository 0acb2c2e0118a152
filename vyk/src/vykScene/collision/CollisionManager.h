#pragma once

#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/ExtentsOrderedLists.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class CollisionAttrFactory;
class CollisionModel;
class CollisionModelAttr;
class CollisionPrimAttr;
class KeywordTable;
struct StaticTreeNode;

// What a probe hit: the collideable and the surface normal there.
struct ProbeResult {
    Collideable* entity = nullptr;
    Vec3 normal;
    uint16_t extra[2] = {};

    void Clear() { *this = ProbeResult(); }
};

// The collideable the manager's probes sweep with when the prober has no record of its own: it stands at
// the origin and does not move.
class DummyCollideable final : public Collideable {
public:
    void GetTransform(Matrix* out, int16_t jointId) override;
    void GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                       float dt) override;
};

// The one collision system. Every collideable registers a chain of collision models and gets one record
// per model: a static record (category bit 0x1) or a dynamic one (0x2). Records wait in the sweep-and-prune
// broadphase, except static records registered while a static batch is open, which get one box tree per
// batch. Records are disabled (out of the broadphase and the dynamic list) and enabled again, and destroyed
// by Remove. The manager owns every record and every static tree.
class CollisionManager : public Service<CollisionManager, AllocKind::CollManager, "CollisionManager"> {
public:
    // The model kind word of the empty model the dummy record stands for: solid, detector and the fourth
    // kind.
    static constexpr int32_t kEmptyModelKindWord = 11;

    // Takes the factory; null makes the plain attribute factory.
    explicit CollisionManager(CollisionAttrFactory* factory = nullptr);
    virtual ~CollisionManager();
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // Registers one record per model of the chain and answers the collideable's main record: the model
    // marked primary, else the first. Categories with bits 0x1 and 0x20 also get 0x200000. A collideable that
    // is registered already gets its main record back and nothing more; null for a null collideable or
    // chain, and no records when both categories and mask are 0.
    virtual CollideableData* Add(Collideable* collideable, CollisionModel* chain, uint32_t categories, uint32_t mask,
                                 const char* name, uint32_t haltWord);
    // Destroys every record of the collideable, in any state; nothing for one never added.
    virtual void Remove(Collideable* collideable);
    // Active records leave the broadphase and the dynamic list until Enable.
    virtual void Disable(Collideable* collideable);
    // Disabled records take their owner's transform afresh, come to rest and go back where they were.
    virtual void Enable(Collideable* collideable);
    // The halt word of the collideable's newest record; 0 without one.
    virtual uint32_t GetFlags(Collideable* collideable);
    // Writes the halt word of every record of the collideable.
    virtual void SetFlags(Collideable* collideable, uint32_t haltWord);
    // The words of the main record; both 0 without one.
    virtual void GetMasks(Collideable* collideable, uint32_t* categories, uint32_t* mask);
    // Sets both words on every record of the collideable, keeping the two low bits of each.
    virtual void SetMasks(Collideable* collideable, uint32_t categories, uint32_t mask);
    // The frame's resolution and the probes. This manager keeps the records and their pairs; a manager
    // that moves records and answers probes overrides these. Here nothing moves and every probe misses.
    virtual void Resolve(float dt);
    // Probes the segment from start to *end against what mask selects, passing ignore by. On a hit *end
    // is moved to where the segment stopped and result holds what was hit.
    virtual bool Probe(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
                       uint32_t options);
    // The attribute objects of collision models, made by the factory.
    virtual CollisionPrimAttr* CreatePrimAttr(const KeywordTable& table);
    virtual CollisionModelAttr* CreateModelAttr(const KeywordTable& table);
    // Reports a broadphase out of order; true when nothing was reported.
    virtual bool ValidateBroadphase();

    // The cell-group loader opens a batch before it registers a group's static geometry and closes it with
    // the group as owner: the static records registered meanwhile get one tree, filed under the owner.
    // A batch opened while one is open is reported, and the open one goes on.
    void BeginStaticBatch();
    void EndStaticBatch(const void* owner);
    // Destroys the tree of the owner's group; its records stay registered until their owners remove them.
    void RemoveStaticGroup(const void* owner);

    const List<CollideableData*>& AllRecords() const { return m_records; }
    const List<CollideableData*>& DynamicRecords() const { return m_dynamic; }
    ExtentsOrderedLists& Broadphase() { return m_broadphase; }
    // The roots of the static groups' trees, newest first.
    int32_t StaticGroupCount() const { return m_staticGroups.Count(); }
    const StaticTreeNode* StaticGroupTree(const void* owner) const;
    bool IsStaticBatchOpen() const { return m_staticBatch != nullptr; }
    DummyCollideable& Dummy() { return *m_dummy; }
    CollideableData* DummyRecord() const { return m_dummyRecord; }
    CollisionModel& EmptyModel() const { return *m_emptyModel; }
    // The name the temporary records of probes are given.
    const Symbol& ProbeCloneName() const { return m_probeCloneName; }

private:
    struct StaticGroup {
        StaticTreeNode* tree;
        const void* owner;
    };

    // The debug table of the dynamic records, one row per record showing its name.
    class DynamicRecordTable final : public Debug::Table {
    public:
        DynamicRecordTable(const List<CollideableData*>& records, uint8_t group);
        void GetColumns(Array<Debug::TableColumn>& columns) override;
        bool First() override;
        bool Next() override;
        void GetRow(Array<Debug::TableCell>& cells) override;

    private:
        const List<CollideableData*>& m_records;
        List<CollideableData*>::const_iterator m_position;
    };

    CollideableData* CreateRecord(Collideable* collideable, CollisionModel* model, uint32_t categories, uint32_t mask,
                                  const Symbol& name, uint32_t haltWord);
    void EraseDynamic(const CollideableData* record);
    void DestroyRecord(CollideableData* record);
    // Takes a static record out of the open batch or the tree that holds it.
    void LeaveStaticGroup(CollideableData* record);

    // Before the broadphase, which takes its sentinels from them, and after it when taken down.
    BroadphasePools m_pools;
    DebugRegistration m_registration;
    // Newest first.
    List<CollideableData*> m_records;
    // The active dynamic records, newest first.
    List<CollideableData*> m_dynamic;
    ExtentsOrderedLists m_broadphase;
    std::unique_ptr<CollisionModel> m_emptyModel;
    std::unique_ptr<DummyCollideable> m_dummy;
    CollideableData* m_dummyRecord = nullptr;
    std::unique_ptr<CollisionAttrFactory> m_factory;
    // Newest first.
    List<StaticGroup> m_staticGroups;
    // Null while no batch is open.
    std::unique_ptr<Array<CollideableData*>> m_staticBatch;
    // Listed under the manager's debug registration, so made once the registration is.
    std::unique_ptr<DynamicRecordTable> m_dynamicTable;
    Symbol m_probeCloneName;
};

// The entry points the rest of the program calls; each acts on the collision manager, and does nothing
// (answering null, 0 or false) while there is none.
CollideableData* AddCollideable(Collideable* collideable, CollisionModel* chain, uint32_t categories, uint32_t mask,
                                const char* name, uint32_t haltWord);
void RemoveCollideable(Collideable* collideable);
// Registers a model with the words its attributes give: a dynamic model keeps its category word without
// the bits 0x4 and 0x40000, plus 0x2, and its mask word; a static one its category word plus 0x1, and 0x400
// when it is static geometry (0x20) or a barrier (0x200 or 0x80000), with mask 0. Nothing for a null model.
CollideableData* AddCollideableFromData(Collideable* collideable, CollisionModel* model, bool dynamic,
                                        const char* name, uint32_t haltWord);
void DisableCollideable(Collideable* collideable);
void EnableCollideable(Collideable* collideable);
uint32_t GetCollisionHaltWord(Collideable* collideable);
void SetCollisionHaltWord(Collideable* collideable, uint32_t haltWord);
void GetCollisionFlags(Collideable* collideable, uint32_t* categories, uint32_t* mask);
void SetCollisionFlags(Collideable* collideable, uint32_t categories, uint32_t mask);
// ORs the bits into the main record's words and writes both to every record.
void AddCollisionFlags(Collideable* collideable, uint32_t categories, uint32_t mask);
// The frame's resolution; called once per frame by the main layer.
void ResolveCollisions(float dt);
bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t options);
// The attribute objects the collision-model reader makes: the manager's factory's, or without a manager
// the plain ones.
CollisionPrimAttr* CreateCollisionPrimAttr(const KeywordTable& table);
CollisionModelAttr* CreateCollisionModelAttr(const KeywordTable& table);

} // namespace vyk
