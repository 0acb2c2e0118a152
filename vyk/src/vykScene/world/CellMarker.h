#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class AnimReel;
class Model;

// A named placement of a cell group: where creatures, effects and screen elements are put, optionally
// with a model and an animation reel. Names are kept lower-case. Counted by its group.
class CellMarker : public TaggedRefCount<AllocKind::Cell> {
public:
    // model and reel may be null.
    CellMarker(const Matrix& transform, Model* model, AnimReel* reel, const String& name, const String& label,
               uint8_t flag, int32_t intValue, float floatValue);
    ~CellMarker() override;
    CellMarker(const CellMarker&) = delete;
    CellMarker& operator=(const CellMarker&) = delete;

    // What the region code reads: the label is the entity type of the marker's region actor (none when
    // empty), and the flag keeps the marker from having one; a set flag also hands the model to the
    // creature of an actor the marker had before.
    const String& Type() const { return label; }
    bool NoRegionActor() const { return flag != 0; }

    int32_t intValue;
    float floatValue;
    Matrix transform;
    RefCountPtr<Model> model;
    // The marker's reel when it has one.
    Array<RefCountPtr<AnimReel>> reels{AllocKind::Cell};
    String name;
    String label;
    uint8_t flag;
};

// A named reference frame of a cell group, which the region code looks up. Counted by its group.
class CellOriginMarker : public TaggedRefCount<AllocKind::Cell> {
public:
    CellOriginMarker(const Matrix& transform, const String& name, const Vec3& vector)
        : transform(transform), name(name), vector(vector)
    {
    }
    CellOriginMarker(const CellOriginMarker&) = delete;
    CellOriginMarker& operator=(const CellOriginMarker&) = delete;

    Matrix transform;
    String name;
    Vec3 vector;
};

} // namespace vyk
