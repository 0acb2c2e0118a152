/*
 * Runs a stored target test between two creatures and turns a pass into a stored number; that
 * number is 0 until it is set, so before then a pass and a fail give the same answer.
 */
#include "game/planning/graph/TargetCheck.h"

#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"

void TargetCheck::Init(int32_t checkValue, const vyk::TargetTestTuneBlock& tuneBlock)
{
    value = checkValue;
    test.SetFromTune(tuneBlock);
}

int32_t TargetCheck::Check(Creature* creature, vyk::Behavior* owner) const
{
    if (!creature || !owner)
        return 0;
    Creature* target = static_cast<Creature*>(owner->GetCreature());
    if (!target)
        return 0;
    bool passed;
    if (vyk::AnimationInst* instance = target->GetAnimationInst())
        passed = test.TestTarget(creature->Position(), creature->Rotation(), instance, creature, target);
    else
        passed = test.Test(creature->Position(), creature->Rotation(), *target->GetTransform(), creature, target);
    return passed ? value : 0;
}
