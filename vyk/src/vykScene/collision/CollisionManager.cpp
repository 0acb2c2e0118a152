/*
 * Keeps the register of everything that can collide. Adding a collideable makes one record per
 * model of its chain; m_records holds them all and deletes them, while m_dynamic lists the active
 * dynamic ones. A record is found through the broadphase or, when it is static and made between
 * BeginStaticBatch and EndStaticBatch, through the tree built from that batch. Disabling takes a
 * record out of the broadphase and the dynamic list but keeps it registered. The free functions at
 * the end forward to the one manager instance, if there is one.
 */
#include "vykScene/collision/CollisionManager.h"

#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/StaticCollideableTree.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// These bits are settled when a record is made, since they choose its type and the lists it joins;
// SetMasks therefore leaves them alone.
constexpr uint32_t kLowBits = kCategoryStatic | kCategoryDynamic;
// Bits AddCollideableFromData takes from a dynamic model's category word: what only static geometry is.
constexpr uint32_t kStaticOnlyBits = 0x4 | 0x40000;
// Static categories that block paths.
constexpr uint32_t kBarrierBits = 0x200 | 0x80000;

const char kDummyName[] = "m_dummycd";
const char kProbeCloneName[] = "newcd clone for probe";

} // namespace

void DummyCollideable::GetTransform(Matrix* out, int16_t)
{
    *out = Matrix();
}

void DummyCollideable::GetVelocities(uint32_t, Vec3* velocity, Vec3* angularVelocity, const Matrix&, float)
{
    velocity->Zero();
    angularVelocity->Zero();
}

CollisionManager::DynamicRecordTable::DynamicRecordTable(const List<CollideableData*>& records, uint8_t group)
    : Table("dynamic cds", group), m_records(records)
{
}

void CollisionManager::DynamicRecordTable::GetColumns(Array<Debug::TableColumn>& columns)
{
    columns.Add({String::FromText("Name"), 0});
}

bool CollisionManager::DynamicRecordTable::First()
{
    m_position = m_records.begin();
    return m_position != m_records.end();
}

bool CollisionManager::DynamicRecordTable::Next()
{
    return ++m_position != m_records.end();
}

// Reads through m_position, so it may be called only after First or Next has returned true.
void CollisionManager::DynamicRecordTable::GetRow(Array<Debug::TableCell>& cells)
{
    cells.Add(Debug::TableCell::FromText((*m_position)->name.CText()));
}

CollisionManager::CollisionManager(CollisionAttrFactory* factory)
    : m_broadphase(m_pools), m_factory(factory), m_probeCloneName(Symbol::FromText(kProbeCloneName))
{
    m_registration.Register("Collision System");
    m_dynamicTable = std::make_unique<DynamicRecordTable>(m_dynamic, m_registration.Slot());
    if (!m_factory)
        m_factory.reset(new (AllocKind::CollAttr) CollisionAttrFactory);
    m_emptyModel.reset(CollisionModel::CreateEmpty(kEmptyModelKindWord));
    m_dummy.reset(new (AllocKind::CollMisc) DummyCollideable);
    // Comes last because Add returns null without a collideable or a model, so the dummy and the
    // empty model must exist by now.
    m_dummyRecord = Add(m_dummy.get(), m_emptyModel.get(), kCategoryDynamic, 0xFFFFFFFF, kDummyName, 1);
}

CollisionManager::~CollisionManager()
{
    for (const StaticGroup& group : m_staticGroups)
        StaticCollideableTree::Destroy(group.tree);
    m_staticGroups.Clear();
    for (CollideableData* record : m_records) {
        // The trees are already destroyed, so the records do not go through DestroyRecord, which
        // could write into a leaf.
        m_broadphase.Remove(record->extents);
        record->extents = nullptr;
        delete record;
    }
    m_records.Clear();
    m_dynamic.Clear();
}

CollideableData* CollisionManager::Add(Collideable* collideable, CollisionModel* chain, uint32_t categories,
                                       uint32_t mask, const char* name, uint32_t haltWord)
{
    if (!collideable || !chain)
        return nullptr;
    // A second call changes nothing: it returns the main record of the first, even if that is
    // disabled, and ignores the new arguments.
    if (collideable->m_registration)
        return collideable->m_registration;
    if ((categories & kCategoryStatic) && (categories & kCategoryStaticGeometry))
        categories |= kCategoryStaticGeometryProbe;
    CollisionModel* main = nullptr;
    Array<CollisionModel*> others(AllocKind::CollTemp);
    for (CollisionModel* model = chain; model; model = model->Next()) {
        // The first primary model becomes the main one; any further primary is treated like the
        // rest.
        if (!main && model->IsPrimary())
            main = model;
        else
            others.Add(model);
    }
    if (!main) {
        // Without a primary model the head of the chain is the main one. It was collected first,
        // so it is entry 0 of others and has to leave it, or it would get two records.
        main = chain;
        others.RemoveAt(0);
    }
    const Symbol symbol = Symbol::FromText(name ? name : "");
    // m_registration points to the main record alone; the other records are reached by comparing
    // their owner.
    collideable->m_registration = CreateRecord(collideable, main, categories, mask, symbol, haltWord);
    for (CollisionModel* model : others)
        CreateRecord(collideable, model, categories, mask, symbol, haltWord);
    return collideable->m_registration;
}

CollideableData* CollisionManager::CreateRecord(Collideable* collideable, CollisionModel* model, uint32_t categories,
                                                uint32_t mask, const Symbol& name, uint32_t haltWord)
{
    Matrix transform;
    collideable->GetTransform(&transform, model->JointId());
    // With both words 0 there is nothing to match, so no record is made. All models of a chain
    // share the words, so Add then returns null and the collideable stays unregistered.
    if (categories == 0 && mask == 0)
        return nullptr;
    CollideableData* record;
    if (categories & kCategoryDynamic) {
        record = new (AllocKind::CollCds)
            DynamicCollideableData(collideable, model, transform, categories, mask, name, haltWord);
        m_dynamic.PushFront(record);
    } else {
        record = new (AllocKind::CollCds)
            CollideableData(collideable, model, transform, categories, mask, name, haltWord);
    }
    m_records.PushFront(record);
    // While a batch is open, static records wait in it and stay out of the broadphase. The mark
    // outlives the batch and tells Enable not to insert the record there.
    if (m_staticBatch && (categories & kCategoryStatic)) {
        record->inStaticGroup = true;
        m_staticBatch->Add(record);
    } else {
        m_broadphase.Insert(record, transform);
    }
    return record;
}

void CollisionManager::EraseDynamic(const CollideableData* record)
{
    for (auto it = m_dynamic.begin(); it != m_dynamic.end(); ++it) {
        if (*it == record) {
            // Leaves at once, because it no longer refers to a list entry after the erase.
            m_dynamic.Erase(it);
            return;
        }
    }
}

void CollisionManager::LeaveStaticGroup(CollideableData* record)
{
    // A record sits either in a built tree or in the batch still open. In a tree the leaf stays
    // and only loses its pointer to the record; in a batch the entry goes, so the tree will be
    // built without it.
    if (record->leaf) {
        record->leaf->record = nullptr;
        record->leaf = nullptr;
    } else if (record->inStaticGroup && m_staticBatch) {
        m_staticBatch->RemoveFirst(record);
    }
    record->inStaticGroup = false;
}

// The caller must have taken the record out of m_records and m_dynamic first, as Remove does, or
// those lists would keep a dangling pointer.
void CollisionManager::DestroyRecord(CollideableData* record)
{
    m_broadphase.Remove(record->extents);
    record->extents = nullptr;
    LeaveStaticGroup(record);
    record->state = CollideableData::kRemoved;
    delete record;
}

void CollisionManager::Remove(Collideable* collideable)
{
    if (!collideable || !collideable->m_registration)
        return;
    ForgetReports(collideable);
    // Has to run before the records are deleted, since it reads the owner through them.
    for (auto it = m_dynamic.begin(); it != m_dynamic.end();)
        it = (*it)->owner == collideable ? m_dynamic.Erase(it) : ++it;
    // Goes through the whole list, because a chain of models leaves several records with the same
    // owner.
    for (auto it = m_records.begin(); it != m_records.end();) {
        CollideableData* record = *it;
        if (record->owner != collideable) {
            ++it;
            continue;
        }
        if (collideable->m_registration == record)
            collideable->m_registration = nullptr;
        if (record == m_dummyRecord)
            m_dummyRecord = nullptr;
        // Erase gives the next position before the record is deleted, so the walk never touches
        // freed memory.
        it = m_records.Erase(it);
        DestroyRecord(record);
    }
}

// Only active records are changed, so a second call has no effect. The registration stays, and a
// record of a static group keeps its place in the batch or tree, marked by its state alone.
void CollisionManager::Disable(Collideable* collideable)
{
    for (CollideableData* record : m_records) {
        if (record->owner != collideable || record->state != CollideableData::kActive)
            continue;
        m_broadphase.Remove(record->extents);
        record->extents = nullptr;
        record->state = CollideableData::kDisabled;
    }
    for (auto it = m_dynamic.begin(); it != m_dynamic.end();)
        it = (*it)->owner == collideable ? m_dynamic.Erase(it) : ++it;
}

void CollisionManager::Enable(Collideable* collideable)
{
    for (CollideableData* record : m_records) {
        // Skipping records that are not disabled keeps one from entering the broadphase or the
        // dynamic list twice.
        if (record->owner != collideable || record->state != CollideableData::kDisabled)
            continue;
        collideable->GetTransform(&record->transform, record->model->JointId());
        record->Reset();
        // A record of a static group goes back to its batch or its tree alone, where walks find it again.
        if (!record->inStaticGroup)
            m_broadphase.Insert(record, record->transform);
        if (DynamicCollideableData* dynamic = record->AsDynamic()) {
            // Both transforms start out equal, so a change of place while disabled does not show
            // as a step between them.
            dynamic->previousTransform = record->transform;
            m_dynamic.PushFront(record);
        }
        record->state = CollideableData::kActive;
    }
}

uint32_t CollisionManager::GetFlags(Collideable* collideable)
{
    for (const CollideableData* record : m_records) {
        // The first match is enough: Add gives one word to all records of an owner, and SetFlags
        // writes to all of them.
        if (record->owner == collideable)
            return record->haltWord;
    }
    return 0;
}

void CollisionManager::SetFlags(Collideable* collideable, uint32_t haltWord)
{
    for (CollideableData* record : m_records) {
        if (record->owner == collideable)
            record->haltWord = haltWord;
    }
}

void CollisionManager::GetMasks(Collideable* collideable, uint32_t* categories, uint32_t* mask)
{
    // Null and unregistered collideables both read as 0 in each word.
    const CollideableData* main = collideable ? collideable->m_registration : nullptr;
    *categories = main ? main->categories : 0;
    *mask = main ? main->mask : 0;
}

void CollisionManager::SetMasks(Collideable* collideable, uint32_t categories, uint32_t mask)
{
    for (CollideableData* record : m_records) {
        if (record->owner != collideable)
            continue;
        // Replaces the words rather than adding to them: passing 0 clears everything outside
        // kLowBits. The probe bit that Add derives for static geometry is not derived again, so a
        // caller who wants to keep it must pass it.
        record->categories = (record->categories & kLowBits) | (categories & ~kLowBits);
        record->mask = (record->mask & kLowBits) | (mask & ~kLowBits);
    }
}

CollisionPrimAttr* CollisionManager::CreatePrimAttr(const KeywordTable& table)
{
    // Needs no null check, because the constructor creates a factory when it is given none.
    return m_factory->CreatePrimAttr(table);
}

CollisionModelAttr* CollisionManager::CreateModelAttr(const KeywordTable& table)
{
    return m_factory->CreateModelAttr(table);
}

bool CollisionManager::ValidateBroadphase()
{
    return m_broadphase.Validate();
}

void CollisionManager::BeginStaticBatch()
{
    if (m_staticBatch) {
        DebugPrint("CollisionManager::BeginStaticBatch: a static batch is open already; it stays open with its "
                   "%d records\n",
                   m_staticBatch->Count());
        return;
    }
    m_staticBatch = std::make_unique<Array<CollideableData*>>(AllocKind::CollTerrTree);
}

// The owner is only a key for finding the group later and is never dereferenced here. The batch
// closes even when no tree comes back, and static records made afterwards go to the broadphase
// again.
void CollisionManager::EndStaticBatch(const void* owner)
{
    if (!m_staticBatch)
        return;
    if (StaticTreeNode* tree = StaticCollideableTree::Build(*m_staticBatch))
        m_staticGroups.PushFront({tree, owner});
    m_staticBatch.reset();
}

void CollisionManager::RemoveStaticGroup(const void* owner)
{
    auto found = m_staticGroups.end();
    // Does not stop at the first match. New groups go to the front, so the last match is the
    // oldest group of this owner, and one call removes just that one; StaticGroupTree returns the
    // newest.
    for (auto it = m_staticGroups.begin(); it != m_staticGroups.end(); ++it) {
        if (it->owner == owner)
            found = it;
    }
    if (found == m_staticGroups.end())
        return;
    StaticCollideableTree::Destroy(found->tree);
    m_staticGroups.Erase(found);
}

const StaticTreeNode* CollisionManager::StaticGroupTree(const void* owner) const
{
    for (const StaticGroup& group : m_staticGroups) {
        if (group.owner == owner)
            return group.tree;
    }
    return nullptr;
}

// Like the other free functions below, this can be called without a manager; it then registers
// nothing and returns null.
CollideableData* AddCollideable(Collideable* collideable, CollisionModel* chain, uint32_t categories, uint32_t mask,
                                const char* name, uint32_t haltWord)
{
    CollisionManager* manager = CollisionManager::Instance();
    return manager ? manager->Add(collideable, chain, categories, mask, name, haltWord) : nullptr;
}

void RemoveCollideable(Collideable* collideable)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->Remove(collideable);
}

CollideableData* AddCollideableFromData(Collideable* collideable, CollisionModel* model, bool dynamic,
                                        const char* name, uint32_t haltWord)
{
    if (!model)
        return nullptr;
    uint32_t categories;
    uint32_t mask;
    if (dynamic) {
        // A category word of 0x204 loses 0x4 here and keeps 0x200. The same word on the static
        // path keeps both bits and, as 0x200 is a barrier bit, also becomes an obstacle. Only the
        // head of the chain is asked, and its words serve every model behind it.
        categories = (model->Category() & ~kStaticOnlyBits) | kCategoryDynamic;
        mask = model->Mask();
    } else {
        categories = model->Category() | kCategoryStatic;
        if (categories & (kBarrierBits | kCategoryStaticGeometry))
            categories |= kCategoryObstacle;
        // The mask stored in the model is used for dynamic collideables only.
        mask = 0;
    }
    return AddCollideable(collideable, model, categories, mask, name, haltWord);
}

void DisableCollideable(Collideable* collideable)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->Disable(collideable);
}

void EnableCollideable(Collideable* collideable)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->Enable(collideable);
}

uint32_t GetCollisionHaltWord(Collideable* collideable)
{
    CollisionManager* manager = CollisionManager::Instance();
    return manager ? manager->GetFlags(collideable) : 0;
}

void SetCollisionHaltWord(Collideable* collideable, uint32_t haltWord)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->SetFlags(collideable, haltWord);
}

void GetCollisionFlags(Collideable* collideable, uint32_t* categories, uint32_t* mask)
{
    *categories = 0;
    *mask = 0;
    // The outputs were zeroed above because without a manager nothing else would write them.
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->GetMasks(collideable, categories, mask);
}

void SetCollisionFlags(Collideable* collideable, uint32_t categories, uint32_t mask)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->SetMasks(collideable, categories, mask);
}

void AddCollisionFlags(Collideable* collideable, uint32_t categories, uint32_t mask)
{
    CollisionManager* manager = CollisionManager::Instance();
    if (!manager)
        return;
    uint32_t oldCategories;
    uint32_t oldMask;
    manager->GetMasks(collideable, &oldCategories, &oldMask);
    // The old words come from the main record, but the result goes to every record of the owner,
    // so words that differed between them become the same outside kLowBits. An unregistered
    // collideable matches no record, and nothing changes.
    manager->SetMasks(collideable, oldCategories | categories, oldMask | mask);
}

void ResolveCollisions(float dt)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->Resolve(dt);
}

CollisionPrimAttr* CreateCollisionPrimAttr(const KeywordTable& table)
{
    CollisionManager* manager = CollisionManager::Instance();
    // Attributes can be made before a manager exists: a temporary factory does it, of the same
    // type the manager creates when it is given none.
    return manager ? manager->CreatePrimAttr(table) : CollisionAttrFactory().CreatePrimAttr(table);
}

CollisionModelAttr* CreateCollisionModelAttr(const KeywordTable& table)
{
    CollisionManager* manager = CollisionManager::Instance();
    return manager ? manager->CreateModelAttr(table) : CollisionAttrFactory().CreateModelAttr(table);
}

} // namespace vyk
