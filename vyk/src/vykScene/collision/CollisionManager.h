#pragma once

#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/ExtentsOrderedLists.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/collision/StaticCollideableTree.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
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
    // The frame's resolution: moves every dynamic record that moved by its owner's motion of the frame,
    // stopping and sliding at contacts, and tells the owners what they met.
    virtual void Resolve(float dt);
    // Sweeps a sphere of the radius (0: a point) from start by delta against the records whose categories
    // share a bit with mask and whose kinds the options meet, passing ignore's records by. On a hit *end
    // becomes start + t x delta at the hit's fraction t and result, when given, describes what was hit;
    // otherwise both stay as they were but for the result's collideable, which becomes null.
    virtual bool Probe(const Vec3& start, const Vec3& delta, Vec3* end, float radius, const Collideable* ignore,
                       ProbeResult* result, uint32_t mask, const ProbeOptions& options);
    // Whether a solid triangle or sphere of a record that mask selects touches the sphere, ignore's
    // records passed by.
    virtual bool OverlapSphere(const Vec3& centre, float radius, const Collideable* ignore, uint32_t mask);
    // The first other triangle of the triangle's model, in word order, that shares the triangle's edge
    // from corner edge to corner (edge + 1) mod 3, either way round. False without one, and for a triangle
    // whose owner is not registered or whose words are not its main model's.
    virtual bool FindAdjacentPrim(const CollisionTriangle& triangle, CollisionTriangle* out, int32_t edge);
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

    // The contacts of the frame filed under the collideable each is told to, one entry per collideable.
    using ReportMap = Map<Collideable*, Array<ContactReport>>;

    // The phases of the frame's resolution, in order.
    // Asks the owners for the motion of the frame; the records that move go on the moving list.
    void GatherMovingRecords(float dt);
    void CollideDetectors(float dt);
    void CollideSolidGeometry(float dt);
    void DeliverDetectorResults();
    void DeliverPostmortems();
    void PrintTiming();

    // Sets the mark of the moving records' halves of their pairs.
    void MarkPairs();
    // Sweeps the marked pairs of the moving records that are not resting, and every static record near
    // them, over the time left after t0; each hit goes to the front of the contacts at its time in the
    // frame. Clears the marks it passes.
    void CheckCollisions(Array<SweepHit>& contacts, float dt, float t0, const ProbeOptions& options);
    // Sweeps the moving record against the records of the static groups within its swept box.
    void CheckStaticTree(DynamicCollideableData& moving, Array<SweepHit>& contacts, float t0, float remaining,
                         const ProbeOptions& options);
    // The pair sweep, made shorter while a turning pair still hits; a pair that hits on five ever shorter
    // sweeps is stuck: a contact at time 0 of kind kContactStuck with no features and a zero normal.
    bool PairSweepRefined(CollideableData& a, CollideableData& b, SweepHit* hit, float T,
                          const ProbeOptions& options);
    // The spheres of each record swept against the other, each pair of spheres once, from the side of the
    // record that turns faster; the earliest hit, with a as the first side.
    bool PairSweep(CollideableData& a, CollideableData& b, SweepHit* hit, float T, const ProbeOptions& options);
    // Advances every moving record that is not resting by step, against its contact planes and the
    // contact's normal.
    void AdvanceRecords(float step, const SweepHit* contact);
    // Slides or stops the records of a contact.
    void ContactResponse(CollideableData& a, CollideableData& b, const Vec3& normal, float offsetA, float offsetB);
    void SlideOnPlane(DynamicCollideableData& record, const Vec3& normal, float distance);
    // Files the contact under the collideable of its first side (or its second), told from that side.
    void FileReport(ReportMap& reports, const SweepHit& contact, bool firstSide);
    // Takes the first entry out of the map: its reports, and its collideable through the pointer. Delivery
    // takes each entry out before it calls the collideable, and a collideable removed meanwhile takes its
    // entry with it, so no call reaches a collideable that is gone.
    static Array<ContactReport> TakeFirstReports(ReportMap& reports, Collideable** collideable);
    static void RemoveContacts(Array<SweepHit>& contacts, const CollideableData* record);
    // Takes a collideable's entries out of the report maps, so that none of its reports is delivered.
    void ForgetReports(Collideable* collideable);

    // The record whose pairs give a probe its candidates: a clone of the prober's main record, standing
    // where it stands, when that record is dynamic, in the broadphase and of a kind the flags meet; else
    // the dummy record, which stays wherever the last probe put it.
    CollideableData* ChooseProbeBody(const Collideable* prober, uint32_t mask, uint32_t flags);
    // Takes a clone out of the broadphase and destroys it; nothing for the dummy record.
    void ReleaseProbeBody(CollideableData* body);
    // Calls visit(record) for the record of every leaf of the static groups' trees whose box overlaps the
    // box, until visit answers true; answers whether it did.
    template <typename Visit>
    bool VisitStaticRecords(const Box& box, Visit&& visit) const;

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
    // The frame's resolution: the records that move, and the reports to deliver. Empty between frames.
    Array<DynamicCollideableData*> m_moving{AllocKind::CollTemp};
    ReportMap m_detectorReports;
    ReportMap m_solidReports;
    // Set while the solid phase runs: its triangle sweeps are timed.
    bool m_timePrims = false;
};

template <typename Visit>
bool CollisionManager::VisitStaticRecords(const Box& box, Visit&& visit) const
{
    bool stopped = false;
    for (const StaticGroup& group : m_staticGroups) {
        StaticCollideableTree::ForEachOverlapping(group.tree, box, [&](CollideableData* record) {
            if (!stopped)
                stopped = visit(record);
        });
        if (stopped)
            return true;
    }
    return false;
}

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

// The probes of the rest of the program: each sweeps against the world standing still and finds the
// nearest hit, but ProbeLineAny, which stops at the first hit found. Those given an end take the motion as
// end - start and move *end to the hit. ProbeSphere is a sphere overlap. All answer false without a manager.
bool ProbeSweptSphere(const Vec3& start, Vec3* end, float radius, const Collideable* ignore, ProbeResult* result,
                      uint32_t mask, uint32_t flags);
bool ProbeSweptSphereDelta(const Vec3& start, const Vec3& delta, Vec3* end, float radius, const Collideable* ignore,
                           ProbeResult* result, uint32_t mask, uint32_t flags);
bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t flags);
bool ProbeLineAny(const Vec3& start, const Vec3& end, uint32_t mask, uint32_t flags);
bool ProbeLineDelta(const Vec3& start, const Vec3& delta, Vec3* end, const Collideable* ignore, ProbeResult* result,
                    uint32_t mask, uint32_t flags);
bool ProbeSphere(const Vec3& centre, float radius, const Collideable* ignore, uint32_t mask);
bool FindAdjacentPrim(const CollisionTriangle& triangle, CollisionTriangle* out, int32_t edge);
// The attribute objects the collision-model reader makes: the manager's factory's, or without a manager
// the plain ones.
CollisionPrimAttr* CreateCollisionPrimAttr(const KeywordTable& table);
CollisionModelAttr* CreateCollisionModelAttr(const KeywordTable& table);

} // namespace vyk
