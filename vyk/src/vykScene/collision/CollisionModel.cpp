/*
 * Turns triangle and sphere primitives into a chain of collision models, one for each bone group
 * that yields geometry, or a single model when there are no groups. Every model goes through
 * BuildOne, which takes the builder's arrays and then derives attributes, category and mask words,
 * and kinds, in that order because each step reads what earlier ones stored. Once the chain is
 * linked, one model with solid geometry is marked primary. The head owns the rest of the chain
 * through m_next, and debug drawing walks the same links.
 */
#include "vykScene/collision/CollisionModel.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModelBuilder.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec4.h"

#include <utility>

namespace vyk {

namespace {

// One row of the attribute table: when any of its keywords is set (or, for an absent row, when none is),
// the words change; a stopping row ends the walk.
struct FlagRule {
    // Unused places are null, and RuleHolds passes them by.
    const StaticSymbol* keywords[4];
    bool whenAbsent;
    void (*apply)(uint32_t& category, uint32_t& mask);
    bool stops;
};

// The rows in the order they apply: later rows see what earlier ones made.
const FlagRule kFlagRules[] = {
    {{&ModelKeyword::NoCollide, &ModelKeyword::CameraCollideOnly}, false,
     [](uint32_t& c, uint32_t& m) { c = 0x100000, m = 0; }, false},
    {{&ModelKeyword::NoDraw}, true, [](uint32_t& c, uint32_t&) { c |= 0x8000; }, false},
    {{&ModelKeyword::TransparentToLineOfSight}, false, [](uint32_t& c, uint32_t&) { c = (c & ~0x8u) | 0x10; }, false},
    {{&ModelKeyword::Water}, false, [](uint32_t& c, uint32_t& m) { m &= ~0x20u, c = (c & ~0x20u) | 0x40; }, false},
    {{&ModelKeyword::ParticleBarrier}, false, [](uint32_t& c, uint32_t&) { c = (c & ~0x20u) | 0x100; }, false},
    {{&ModelKeyword::PlanningBarrier}, false, [](uint32_t& c, uint32_t&) { c |= 0x200; }, false},
    {{&ModelKeyword::NoCameraCollide}, false, [](uint32_t& c, uint32_t&) { c &= ~0x100000u; }, false},
    {{&ModelKeyword::ShadowcastOnly}, false, [](uint32_t& c, uint32_t& m) { c = 0x4, m = 0; }, false},
    {{&ModelKeyword::SignalObject}, false, [](uint32_t& c, uint32_t&) { c |= 0x400000; }, false},
    {{&ModelKeyword::Snow, &ModelKeyword::Sand, &ModelKeyword::Tar, &ModelKeyword::SoftTerrain}, false,
     [](uint32_t& c, uint32_t& m) { m &= ~0x20u, c = (c & ~0x20u) | 0x1000; }, false},
    {{&ModelKeyword::BoundingVolume}, false, [](uint32_t& c, uint32_t& m) { c = 0x2000, m = 0; }, false},
    {{&ModelKeyword::EnemyBarrier}, false, [](uint32_t& c, uint32_t& m) { c = 0x80000, m = 0x80000; }, false},
    {{&ModelKeyword::NoCollisionModel}, false, [](uint32_t& c, uint32_t& m) { c = 0, m = 0; }, false},
    {{&ModelKeyword::TransparentToLight}, false, [](uint32_t& c, uint32_t&) { c &= ~0x4u; }, true},
    {{&ModelKeyword::NoDraw}, true, [](uint32_t& c, uint32_t&) { c |= 0x40000; }, false},
    {{&ModelKeyword::ShadowcastOnly}, false, [](uint32_t& c, uint32_t&) { c |= 0x40000; }, false},
};

// With whenAbsent set the answer is turned round: for a NoDraw row, a model without the keyword
// gives any = false, and false != true makes the row hold.
bool RuleHolds(const FlagRule& rule, const CollisionModelAttr& attribute)
{
    bool any = false;
    for (const StaticSymbol* keyword : rule.keywords)
        any = any || (keyword && attribute.GetBool(*keyword));
    return any != rule.whenAbsent;
}

// Debug colours: triangle edges by edge class, spheres by kind bit.
const Vec4 kClassColours[] = {{1, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
constexpr float kSphereAlpha = 0.5f;

// Takes one kind bit, not a whole kind word; highlight changes the colour of detectors alone.
Vec4 SphereColour(int32_t bit, bool highlight)
{
    switch (bit) {
    case kCollisionSolid:
        return {1, 1, 0, kSphereAlpha};
    case kCollisionDetector:
        return highlight ? Vec4{1, 0, 0, kSphereAlpha} : Vec4{0.5f, 0, 1, kSphereAlpha};
    case kCollisionSignal:
        return {0, 1, 0, kSphereAlpha};
    default:
        return {0.4f, 0.4f, 1, kSphereAlpha};
    }
}

} // namespace

CollisionModel::CollisionModel() = default;

// Deleting the head deletes the whole chain, so a model must be unlinked first if it is to outlive
// the one before it.
CollisionModel::~CollisionModel()
{
    delete m_vertices;
    for (CollisionPrimAttr* attribute : m_primAttributes)
        delete attribute;
    delete m_modelAttribute;
    // Chains are short (one model per joint), so the recursion stays shallow.
    delete m_next;
}

// Answers the head of the chain, in the order of the groups, or null when no model came out. Each
// model makes its own attribute objects from the same tables, since each deletes its own.
CollisionModel* CollisionModel::Build(int32_t vertexCount, const Vec3* vertices, int32_t primCount,
                                      const CollisionInputPrim* prims, const Array<CollisionBoneGroup>* boneGroups,
                                      const KeywordTable* modelAttributes, const Array<KeywordTable>* primAttributes,
                                      const char* name)
{
    if (!boneGroups || boneGroups->IsEmpty()) {
        CollisionModel* model =
            BuildOne(vertexCount, vertices, primCount, prims, modelAttributes, primAttributes, name);
        ChoosePrimary(model);
        return model;
    }
    CollisionModel* head = nullptr;
    // tail points at the link to fill next: head at first, then the last model's m_next. The first
    // model therefore needs no special case, and skipped groups leave no gap.
    CollisionModel** tail = &head;
    for (const CollisionBoneGroup& group : *boneGroups) {
        if (group.primCount <= 0)
            continue;
        // A run that leaves the primitive list would have the builder read primitives that are not there.
        if (group.firstPrim < 0 || group.primCount > primCount - group.firstPrim) {
            // With 10 primitives, a group of 3 starting at 8 ends up here, as 3 > 10 - 8; a group
            // of 2 starting at 8 still fits.
            DebugPrint("CollisionModel::Build: the primitives %d..%d of joint %d lie outside the %d of %s; the "
                       "joint is left out\n",
                       group.firstPrim, group.firstPrim + group.primCount - 1, group.jointId, primCount,
                       name ? name : "a collision model");
            continue;
        }
        CollisionModel* model = BuildOne(vertexCount, vertices, group.primCount, prims + group.firstPrim,
                                         modelAttributes, primAttributes, name);
        if (!model)
            continue;
        model->m_jointId = group.jointId;
        model->m_jointIndex = group.jointIndex;
        *tail = model;
        tail = &model->m_next;
    }
    ChoosePrimary(head);
    return head;
}

// Null when the builder refuses the geometry; the model is allocated only after that, so nothing
// has to be freed.
CollisionModel* CollisionModel::BuildOne(int32_t vertexCount, const Vec3* vertices, int32_t primCount,
                                         const CollisionInputPrim* prims, const KeywordTable* modelAttributes,
                                         const Array<KeywordTable>* primAttributes, const char* name)
{
    CollisionModelBuilder builder(name);
    if (!builder.BuildGeometry(vertexCount, vertices, primCount, prims))
        return nullptr;
    CollisionModel* model = new (AllocKind::CModelMain) CollisionModel;
    model->m_vertices = CollisionVertexStore::Build(builder.Vertices());
    model->m_triangleCount = builder.TriangleCount();
    model->m_words = std::move(builder.Words());
    model->m_spheres = std::move(builder.Spheres());
    model->m_nodes = std::move(builder.Nodes());
    // The root is the last node. The pointer goes into m_nodes' own storage, so it is taken after
    // the move, and the array must not grow afterwards.
    model->m_root = &model->m_nodes.Last();
    model->SetAttributes(modelAttributes, primAttributes);
    model->SetFlagsFromAttributes();
    model->SetKinds();
    return model;
}

// Lays each sphere out as four floats, centre x, y, z and then radius, and sends them through
// Build like any other primitives, without attributes or joints.
CollisionModel* CollisionModel::CreateFromSpheres(const Array<SphereDesc>& spheres)
{
    Array<float> data(AllocKind::CollTemp);
    Array<CollisionInputPrim> prims(AllocKind::CollTemp);
    data.Reserve(spheres.Count() * 4);
    for (const SphereDesc& sphere : spheres) {
        for (float value : {sphere.centre.x, sphere.centre.y, sphere.centre.z, sphere.radius})
            data.Add(value);
    }
    // The primitives point into data, so they are made in a second pass, when no further Add can
    // move its storage. Sphere 2, for instance, reads the floats 8 to 11.
    for (int32_t i = 0; i < spheres.Count(); ++i) {
        CollisionInputPrim prim;
        prim.type = CollisionInputPrim::kSphere;
        prim.flags = CollisionPrimFlags::Pack(spheres[i].kind, spheres[i].attribute);
        prim.data = data.At(i * 4);
        prims.Add(prim);
    }
    return Build(0, nullptr, prims.Count(), prims.IsEmpty() ? nullptr : prims.begin(), nullptr, nullptr, nullptr);
}

// SetKinds leaves the kind word 0 when there are neither spheres nor triangles, so the caller's
// word is written over it after the build.
CollisionModel* CollisionModel::CreateEmpty(int32_t kindWord)
{
    CollisionModel* model = CreateFromSpheres(Array<SphereDesc>());
    if (model)
        model->m_kindWord = kindWord;
    return model;
}

// The model takes ownership of the objects made here. The primitive attributes keep the order of
// their tables; without a model table m_modelAttribute stays null, which the later steps test for.
void CollisionModel::SetAttributes(const KeywordTable* modelAttributes, const Array<KeywordTable>* primAttributes)
{
    if (primAttributes) {
        for (const KeywordTable& table : *primAttributes)
            m_primAttributes.Add(CreateCollisionPrimAttr(table));
    }
    if (modelAttributes)
        m_modelAttribute = CreateCollisionModelAttr(*modelAttributes);
}

// A model without an attribute object keeps the defaults untouched. One whose object has none of
// the keywords set does not: the two rows for an absent NoDraw still add 0x8000 and 0x40000.
void CollisionModel::SetFlagsFromAttributes()
{
    m_category = kDefaultCategory;
    m_mask = kDefaultMask;
    if (!m_modelAttribute)
        return;
    // The order matters because some rows assign the whole word. With only ShadowcastOnly set,
    // 0x8000 is added first, then wiped by category = 0x4, and the last rows add 0x40000: the
    // result is 0x40004 with mask 0.
    for (const FlagRule& rule : kFlagRules) {
        if (!RuleHolds(rule, *m_modelAttribute))
            continue;
        rule.apply(m_category, m_mask);
        // TransparentToLight ends the walk here, so the rows after it cannot add 0x40000.
        if (rule.stops)
            return;
    }
}

// m_modelKind is the kind of the triangles, while spheres bring their own; m_kindWord is the union
// of what the model really contains.
void CollisionModel::SetKinds()
{
    m_modelKind = 1;
    if (m_modelAttribute
        && (m_modelAttribute->GetBool(ModelKeyword::SignalObject) || m_modelAttribute->GetBool(ModelKeyword::FallToDeath)))
        m_modelKind = 4;
    m_kindWord = 0;
    for (const CollisionSphere& sphere : m_spheres)
        m_kindWord |= sphere.kind;
    // A model of kind 4 with triangles and one sphere of kind 2 gets 6; without triangles it gets
    // just 2.
    if (m_triangleCount > 0)
        m_kindWord |= m_modelKind;
    if (m_modelKind & kCollisionSolid)
        return;
    // What is not solid has no back side to hit: an open edge is met like a ridge.
    uint32_t* word = m_words.begin();
    // The class bits are read from a primitive's first word, so the walk must step by each
    // primitive's own word count; landing inside one would take other data for a class.
    while (word < m_words.end()) {
        if (int32_t((*word & CollisionPrimWord::kClassMask) >> CollisionPrimWord::kClassShift)
            == kEdgeClassOpen)
            CollisionPrimWord::SetClass(word, kEdgeClassRidge);
        word += CollisionPrimWord::WordCountAt(word);
    }
}

// Triangles count whatever m_modelKind says, so a signal model with triangles passes too; spheres
// count only with the solid bit.
bool CollisionModel::HasSolidGeometry() const
{
    if (!m_words.IsEmpty())
        return true;
    for (const CollisionSphere& sphere : m_spheres) {
        if (sphere.kind & kCollisionSolid)
            return true;
    }
    return false;
}

// The first model in chain order with solid geometry wins. A null head is fine, and a chain
// without solid geometry gets no mark.
void CollisionModel::ChoosePrimary(CollisionModel* head)
{
    CollisionModel* primary = nullptr;
    int32_t solid = 0;
    for (CollisionModel* model = head; model; model = model->m_next) {
        if (!model->HasSolidGeometry())
            continue;
        ++solid;
        if (!primary)
            primary = model;
    }
    if (primary)
        primary->m_primary = 1;
    // More than one solid model means primary was set above, so its joint can be read.
    if (int16_t(solid) > 1)
        DebugPrint("collision model has solid spheres on multiple bones.  using bone %d.\n", primary->m_jointId);
}

void CollisionModel::DebugDraw(const Matrix& matrix, uint16_t drawFlags, AnimationInst* animation, int32_t further,
                               bool highlight) const
{
    DrawOne(matrix, animation, highlight);
    if (m_next)
        m_next->DebugDraw(matrix, drawFlags, animation, further, highlight);
}

void CollisionModel::DrawOne(const Matrix& matrix, AnimationInst* animation, bool highlight) const
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return;
    Matrix world = matrix;
    // Without an animation, or at joint index 0 or below, the model is drawn with the caller's
    // matrix; otherwise the bone's matrix is fetched into world.
    if (animation && m_jointIndex > 0)
        animation->GetBoneMatrix(BoneKey(), &world);
    device->SetWorldTransform(world);
    const uint32_t* word = TriangleWords();
    const uint32_t* end = word + m_words.Count();
    // Unpack answers the start of the next primitive, which carries the loop forward.
    while (word && word < end) {
        CollisionPrimWord triangle;
        word = triangle.Unpack(word);
        const Vec3 a = m_vertices->Vertex(triangle.vertex[0]);
        const Vec3 b = m_vertices->Vertex(triangle.vertex[1]);
        const Vec3 c = m_vertices->Vertex(triangle.vertex[2]);
        // A class of 3 or more has no colour of its own and takes the first.
        const Vec4& colour = kClassColours[triangle.edgeClass < 3 ? triangle.edgeClass : 0];
        device->DrawLine(a, b, colour);
        device->DrawLine(b, c, colour);
        device->DrawLine(c, a, colour);
    }
    for (const CollisionSphere& sphere : m_spheres) {
        // A sphere is drawn once for each kind bit it has, so one that is both solid and detector
        // shows two translucent colours over each other.
        for (int32_t bit : {kCollisionSolid, kCollisionDetector, kCollisionSignal, kCollisionFourthKind}) {
            if (sphere.kind & bit)
                device->DrawSphere(sphere.centre, sphere.radius, SphereColour(bit, highlight), true);
        }
    }
    // The world transform stays set on the device after this call, so it is put back to a default
    // matrix; otherwise later drawing that sets none would be placed by this model's joint.
    device->SetWorldTransform(Matrix());
}

} // namespace vyk
