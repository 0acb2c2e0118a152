#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

// A named group of bone camera indices that may show one scene (a feeding, a speed attack): the game
// camera plays it for its focus creature by picking one of the indices that creature has. Made from a set
// string of comma-separated decimal numbers ("0,2,5"); malformed strings are reported and read as far as
// they go, never refused. Counted: the game camera's map holds it, and players of the set hold it while
// they play.
class BoneCameraSet : public vyk::TaggedRefCount<vyk::AllocKind::Camera> {
public:
    BoneCameraSet(const vyk::String& name, const vyk::String& setString);

    // A new set of the same name and string holding only the indices the creature has a bone camera of;
    // each missing index is reported.
    vyk::RefCountPtr<BoneCameraSet> ForCreature(Creature* creature) const;

    vyk::String name;
    // As it was given.
    vyk::String setString;
    // Ascending, without duplicates.
    vyk::Set<int32_t> indices;

private:
    BoneCameraSet() = default;
    void Parse();
};
