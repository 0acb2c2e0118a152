#pragma once

#include "vykScene/behavior/Behavior.h"
#include "vykScene/message/CommonMsgs.h"

namespace vyk {

// A behaviour that answers the engine's common messages: HandleMsg sends a common message through the
// common handler table to the handler of its index, and answers false for every other message. Each
// default handler does nothing; the two per-frame handlers have no answer, the others answer false.
class CreatureBehavior : public Behavior {
public:
    bool HandleMsg(Msg& msg) override;

    virtual void HandleProcess(ProcessMsg&) {}
    virtual bool HandleDraw(DrawMsg&) { return false; }
    virtual void HandleEndOfTickProcess(EndOfTickProcessMsg&) {}
    virtual bool HandleCollisionPostmortem(CollisionPostmortemMsg&) { return false; }
    virtual bool HandleNewInitData(NewInitDataMsg&) { return false; }
    virtual bool HandleDontDeleteMeOnLevelReset(Msg&) { return false; }
    virtual bool HandleDetectorResults(DetectorResultsMsg&) { return false; }
    virtual bool HandleAnimCheckpoint(AnimCheckpointMsg&) { return false; }
    virtual bool HandleAniEventSignal(AniEventSignalMsg&) { return false; }
    virtual bool HandleAniEventWhatToLink(AniEventWhatToLinkMsg&) { return false; }
    virtual bool HandleIsPlayer(IsPlayerMsg&) { return false; }
    virtual bool HandleGetWaypoints(GetWaypointsMsg&) { return false; }
    virtual bool HandleRequireValidPathsBetweenWaypoints(RequireValidPathsBetweenWaypointsMsg&) { return false; }
    virtual bool HandleSetAttacking(SetAttackingMsg&) { return false; }
    virtual bool HandleRequestAnimSeq(RequestAnimSeqMsg&) { return false; }
    virtual bool HandlePlanPortal(PlanPortalMsg&) { return false; }
    virtual bool HandleGetSoundName(GetSoundNameMsg&) { return false; }
    virtual bool HandlePreResetAllCreatures(PreResetAllCreaturesMsg&) { return false; }
    virtual bool HandleResetAllCreatures(ResetAllCreaturesMsg&) { return false; }
    virtual bool HandlePostResetAllCreatures(PostResetAllCreaturesMsg&) { return false; }
    virtual bool HandleStartScreenCut(StartScreenCutMsg&) { return false; }
    virtual bool HandleStartScreenMask(StartScreenMaskMsg&) { return false; }
    virtual bool HandleHide(HideMsg&) { return false; }
    virtual bool HandleScheduleForDeletion(Msg&) { return false; }
    virtual bool HandleScheduleForDemolition(ScheduleForDemolitionMsg&) { return false; }
    virtual bool HandlePreHibernation(PreHibernationMsg&) { return false; }
    virtual bool HandlePostUnHibernation(PostUnHibernationMsg&) { return false; }
    virtual bool HandleSpareCommonMsg(Msg&) { return false; }
    virtual bool HandleRegionDumpLoad(RegionDumpLoadMsg&) { return false; }
    virtual bool HandleStartFade(StartFadeMsg&) { return false; }
    virtual bool HandleStartHilit(StartHilitMsg&) { return false; }
    virtual bool HandleVoiceOverBegins(VoiceOverBeginsMsg&) { return false; }
};

// Takes the 32 common ids and fills the common handler table, then takes the creature-level ids. Called
// once, as the last step of the game object's initialisation.
void RegisterCommonMsgTypes();

} // namespace vyk
