/*
 * Turns the feature a sweep touched, known only by pointers into the record's model, into a
 * world-space description, with Fill calling FromPrimWord for triangles.
 */
#include "vykScene/collision/ProbeResult.h"

#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionModel.h"

namespace vyk {

CollisionTriangle CollisionTriangle::FromPrimWord(const CollideableData& record, const uint32_t* primWord)
{
    CollisionPrimWord packed;
    packed.Unpack(primWord);
    const CollisionVertexStore& store = *record.model->VertexStore();
    CollisionTriangle triangle;
    const Vec3 p0 = store.Vertex(packed.vertex[0]);
    const Vec3 p1 = store.Vertex(packed.vertex[1]);
    const Vec3 p2 = store.Vertex(packed.vertex[2]);
    record.transform.Transform(&triangle.p0, p0);
    record.transform.Transform(&triangle.p1, p1);
    record.transform.Transform(&triangle.p2, p2);
    // The normal comes from the model-space edges and is then turned as a direction. Corners
    // (0,0,0), (1,0,0) and (0,1,0) give (0,0,1), so swapping two corners would flip it.
    record.transform.RotateVector((p1 - p0).Cross(p2 - p0).Normalized(), &triangle.normal);
    // Points into the model's words, so it must not outlive them.
    triangle.primWord = primWord;
    triangle.owner = record.owner;
    return triangle;
}

void ProbeResult::Fill(const CollideableData& record, const SweepFeature& feature, const Vec3& outward)
{
    const CollisionModel& model = *record.model;
    collideable = record.owner;
    jointId = model.JointId();
    jointIndex = model.JointIndex();
    normal = outward;
    featureKind = feature.kind;
    kindWord = model.KindWord();
    primAttribute = nullptr;
    modelAttribute = model.ModelAttribute();
    // Only the touched kind's fields are written; the others keep their earlier values, so check
    // featureKind before reading them.
    if (feature.kind == kTriangle) {
        triangle = CollisionTriangle::FromPrimWord(record, feature.primWord);
        CollisionPrimWord packed;
        packed.Unpack(feature.primWord);
        // With 3 attributes, 0 to 2 are looked up; -1 or 3 leaves primAttribute null.
        if (packed.attribute >= 0 && packed.attribute < model.PrimAttributes().Count())
            primAttribute = model.PrimAttributes()[packed.attribute];
    } else if (feature.kind == kSphere) {
        const CollisionSphere& sphere = *feature.sphere;
        record.transform.Transform(&sphereCentre, sphere.centre);
        sphereRadius = sphere.radius;
        sphereAttribute = sphere.attribute;
        // Replaces the model's kind word set above.
        kindWord = sphere.kind;
    }
}

} // namespace vyk
