#pragma once

#include "vykSys/math/Matrix.h"

#include <cstdint>
#include <string>

class Creature;

namespace vyk {
class Skeleton;
struct AnimTables;
} // namespace vyk

namespace malrek {

// The two bone transforms of a throw's pose, at the start of its clip: the held creature's root relative to
// the creature's origin in the pose it flies and lands in (`from`, the record's first bone), and where its
// flight begins relative to the player (`to`, the second). kMissing and kMalformed say why there is none.
struct ThrowPose {
    enum Status : int32_t { kFound, kMissing, kMalformed };
    vyk::Matrix from;
    vyk::Matrix to;
};

// The label of the animation state that carries the pose data of an animation key, without its "st_": the
// key lowered, every character a state label cannot hold made '_' ("GRAB_THROW::MALREK" is
// "grab_throw__malrek").
std::string ThrowPoseState(const char* key);

// The pose of the key from the user data of its state: a two-bone clip-and-bone record whose clip is one of
// the animation's and whose bones the skeleton has. No such state or no user data is kMissing; any other
// record, or one that names no clip, a bone the skeleton lacks, or no skeleton, is kMalformed.
ThrowPose::Status ThrowPoseOf(const vyk::AnimTables* tables, const vyk::Skeleton* skeleton, const char* key,
                              ThrowPose* pose);

// The pose of the key in the player's own animation, on its model's skeleton.
ThrowPose::Status ReadThrowPose(Creature* player, const char* key, ThrowPose* pose);

} // namespace malrek
