#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

class Creature;

namespace vyk {
class GetWaypointsMsg;
class ScriptObject;
}

// The points a creature's script offers to GetWaypointsMsg: the creature's position (when there is a
// creature), then every point of every data member of the native type "waypoints", in declaration and
// point order. Appended to points.
void CollectScriptWaypoints(const vyk::ScriptObject& script, const Creature* creature, vyk::Array<vyk::Vec3>& points);
// Answers GetWaypointsMsg with the script's points, collected into the cache the first time it is asked:
// later changes of the script's waypoints members are not seen.
void AnswerScriptWaypoints(vyk::GetWaypointsMsg& answer, const vyk::ScriptObject& script, const Creature* creature,
                           vyk::Array<vyk::Vec3>& cache);
