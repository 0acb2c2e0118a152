#pragma once

#include "vykScene/message/Msg.h"
#include "vykScene/message/MsgTypeRegistry.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

class Creature;

namespace vyk {

class Matrix;
class RenderDevice;
struct AnimSeq;
struct ContactReport;
struct PostmortemReport;

// The engine's common messages, one row per index of the common table: the class a handler reads the
// message as (Msg for the three indices that have an id, a name and a handler but no class), the name,
// and the CreatureBehavior handler. Routing modes are the classes' own.
#define VYK_COMMON_MSGS(X)                                                                                   \
    X(0, DrawMsg, "draw_msg", HandleDraw)                                                                    \
    X(1, CollisionPostmortemMsg, "collision_postmortem_msg", HandleCollisionPostmortem)                      \
    X(2, AnimCheckpointMsg, "AnimCheckpointMsg", HandleAnimCheckpoint)                                       \
    X(3, AniEventSignalMsg, "aesignal_msg", HandleAniEventSignal)                                            \
    X(4, AniEventWhatToLinkMsg, "aewhattolink_msg", HandleAniEventWhatToLink)                                \
    X(5, NewInitDataMsg, "new_init_data_msg", HandleNewInitData)                                             \
    X(6, Msg, "dont_delete_me_on_level_reset_msg", HandleDontDeleteMeOnLevelReset)                           \
    X(7, DetectorResultsMsg, "detector_results_msg", HandleDetectorResults)                                  \
    X(8, IsPlayerMsg, "is_player_msg", HandleIsPlayer)                                                       \
    X(9, GetWaypointsMsg, "get_waypoints_msg", HandleGetWaypoints)                                           \
    X(10, RequireValidPathsBetweenWaypointsMsg, "require_valid_paths_between_waypoints_msg",                 \
      HandleRequireValidPathsBetweenWaypoints)                                                               \
    X(11, SetAttackingMsg, "set_attacking_msg", HandleSetAttacking)                                          \
    X(12, RequestAnimSeqMsg, "request_animseq_msg", HandleRequestAnimSeq)                                    \
    X(13, PlanPortalMsg, "plan_portal_msg", HandlePlanPortal)                                                \
    X(14, PreResetAllCreaturesMsg, "pre_reset_all_creatures_msg", HandlePreResetAllCreatures)                \
    X(15, ResetAllCreaturesMsg, "reset_all_creatures_msg", HandleResetAllCreatures)                          \
    X(16, PostResetAllCreaturesMsg, "post_reset_all_creatures_msg", HandlePostResetAllCreatures)             \
    X(17, ProcessMsg, "process_msg", HandleProcess)                                                          \
    X(18, EndOfTickProcessMsg, "end_of_tick_process_msg", HandleEndOfTickProcess)                            \
    X(19, GetSoundNameMsg, "get_sound_name_msg", HandleGetSoundName)                                         \
    X(20, StartScreenCutMsg, "start_screen_cut_msg", HandleStartScreenCut)                                   \
    X(21, StartScreenMaskMsg, "start_screen_mask_msg", HandleStartScreenMask)                                \
    X(22, HideMsg, "hide_msg", HandleHide)                                                                   \
    X(23, Msg, "schedule_for_deletion_msg", HandleScheduleForDeletion)                                       \
    X(24, ScheduleForDemolitionMsg, "schedule_for_demolition_msg", HandleScheduleForDemolition)              \
    X(25, PreHibernationMsg, "pre_hibernation_msg", HandlePreHibernation)                                    \
    X(26, PostUnHibernationMsg, "post_unhibernation_msg", HandlePostUnHibernation)                           \
    X(27, Msg, "", HandleSpareCommonMsg)                                                                     \
    X(28, RegionDumpLoadMsg, "", HandleRegionDumpLoad)                                                       \
    X(29, StartFadeMsg, "", HandleStartFade)                                                                 \
    X(30, StartHilitMsg, "", HandleStartHilit)                                                               \
    X(31, VoiceOverBeginsMsg, "voice_over_begins_msg", HandleVoiceOverBegins)

// The name of the common message with the index (0 to 31): a counted copy of one string kept for the
// life of the process.
String CommonMsgName(int32_t index);

// The identity of the common message with the index: its name, its id and its routing mode.
template <int32_t kIndex, int32_t kMode = kRouteInnermostFirst>
class CommonMsgOf : public CommonMsg {
public:
    static constexpr int32_t kCommonIndex = kIndex;

    String Name() const override { return CommonMsgName(kIndex); }
    int32_t TypeId() const override { return MsgTypeRegistry::Process().CommonId(kIndex); }
    int32_t RoutingMode() const override { return kMode; }
};

class DrawMsg : public CommonMsgOf<0, kRouteToEveryRunning> {
public:
    explicit DrawMsg(RenderDevice* device) : device(device) {}
    RenderDevice* device;
};

class CollisionPostmortemMsg : public CommonMsgOf<1> {
public:
    explicit CollisionPostmortemMsg(const Matrix* worldMatrix, const PostmortemReport* report = nullptr)
        : worldMatrix(worldMatrix), report(report)
    {
    }
    // The world matrix collision resolution produced.
    const Matrix* worldMatrix;
    // The frame's outcome with the contacts met, living only during the call; null without one.
    const PostmortemReport* report;
};

// An animation reached a named checkpoint.
class AnimCheckpointMsg : public CommonMsgOf<2> {
public:
    AnimCheckpointMsg() = default;
    explicit AnimCheckpointMsg(const String& checkpoint) : checkpoint(checkpoint) {}
    String checkpoint;
};

class AniEventSignalMsg : public CommonMsgOf<3> {
public:
    explicit AniEventSignalMsg(int32_t signal) : signal(signal) {}
    int32_t signal;
};

// Asks the creature's behaviours which creature an animation links with (link set) or unlinks from; the
// handler interprets what and answers linkTarget.
class AniEventWhatToLinkMsg : public CommonMsgOf<4> {
public:
    AniEventWhatToLinkMsg() = default;
    AniEventWhatToLinkMsg(bool link, int32_t what) : link(link ? 1 : 0), what(what) {}
    uint8_t link = 0;
    int32_t what = 0;
    int32_t reserved = 0;
    ::Creature* linkTarget = nullptr;
};

// New start data for a creature: each member whose flag is set replaces the creature's own.
class NewInitDataMsg : public CommonMsgOf<5> {
public:
    bool hasInitData = false;
    // The top-level behaviour's new init-data record; the creature that takes it owns it and frees it
    // with operator delete.
    void* initData = nullptr;
    // The record's size in bytes.
    int32_t initDataSize = 0;
    bool hasStartPosition = false;
    Vec3 startPosition;
    bool hasStartRotation = false;
    // Euler angles, radians.
    Vec3 startRotation;
};

class DetectorResultsMsg : public CommonMsgOf<7> {
public:
    explicit DetectorResultsMsg(uint32_t results, const ContactReport* reports = nullptr)
        : results(results), reports(reports)
    {
    }
    // The collision manager's detector results: how many contacts, and the contacts themselves (living only
    // during the call), when the message carries them.
    uint32_t results;
    const ContactReport* reports;
};

class IsPlayerMsg : public CommonMsgOf<8> {};
// Asks a creature for its waypoints; the answering behaviour writes how many and where they lie, in its
// own storage.
class GetWaypointsMsg : public CommonMsgOf<9> {
public:
    int32_t count = 0;
    const Vec3* points = nullptr;
};
// Handled by a creature whose waypoints must be joined by planned routes rather than straight lines.
class RequireValidPathsBetweenWaypointsMsg : public CommonMsgOf<10> {};
class SetAttackingMsg : public CommonMsgOf<11> {
public:
    uint8_t attacking = 0;
};

// A sequence of a creature's animation as a RequestAnimSeqMsg answers it: a flag word and the sequence.
class AnimSeqHandle : public TaggedRefCount<AllocKind::AnimationInst> {
public:
    uint32_t flags = 0;
    const AnimSeq* sequence = nullptr;
};

class RequestAnimSeqMsg : public CommonMsgOf<12> {
public:
    explicit RequestAnimSeqMsg(const char* sequenceName) : sequenceName(sequenceName) {}
    const char* sequenceName;
    // Null until a handler answers; the message's reference goes with the message.
    RefCountPtr<AnimSeqHandle> sequence;
};

// Asks a door for a standing point on each side of its passage. The answering behaviour writes both and
// sets answerer to its creature; points left at kUnanswered were not given.
class PlanPortalMsg : public CommonMsgOf<13> {
public:
    static constexpr float kUnanswered = 3.4028235e38f;

    Creature* answerer = nullptr;
    Vec3 sideA{kUnanswered, kUnanswered, kUnanswered};
    Vec3 sideB{kUnanswered, kUnanswered, kUnanswered};
};
class PreResetAllCreaturesMsg : public CommonMsgOf<14> {};
class ResetAllCreaturesMsg : public CommonMsgOf<15> {};
class PostResetAllCreaturesMsg : public CommonMsgOf<16> {};

// The per-frame message: the creature's frame time before (rawDt) and after (dt) its time scale.
class ProcessMsg : public CommonMsgOf<17, kRouteToEveryRunning> {
public:
    // dt is rawDt scaled, except at a scale of exactly 1, where it is rawDt unchanged.
    ProcessMsg(float rawDt, float timeScale)
        : dt(timeScale != 1.0f ? rawDt * timeScale : rawDt), rawDt(rawDt), timeScale(timeScale)
    {
    }

    // dt before scaling; FLT_MAX for a scale below 1/FLT_MAX, zero and negative scales included.
    virtual float UnscaledFrameTime() const;

    float dt;
    float rawDt;
    float timeScale;
};

class EndOfTickProcessMsg : public ProcessMsg {
public:
    using ProcessMsg::ProcessMsg;
    static constexpr int32_t kCommonIndex = 18;

    String Name() const override { return CommonMsgName(kCommonIndex); }
    int32_t TypeId() const override { return MsgTypeRegistry::Process().CommonId(kCommonIndex); }
};

// Asks the creature's behaviours which sound a name stands for; a handler that knows sets answer.
class GetSoundNameMsg : public CommonMsgOf<19> {
public:
    explicit GetSoundNameMsg(const String& name = String()) : name(name) {}
    String name;
    String answer;
};
// Starts a full-screen colour fade on the screen cut: one key per duration, with the colour of the same
// index; flag set loops the keys.
class StartScreenCutMsg : public CommonMsgOf<20> {
public:
    Array<float> durations{AllocKind::Msg};
    Array<Vec4> colours{AllocKind::Msg};
    uint8_t flag = 0;
};
// The letterbox: a fade of one key to the colour over the duration, and how far the bars close (0 to 0.5).
class StartScreenMaskMsg : public CommonMsgOf<21> {
public:
    float duration = 0.0f;
    Vec4 colour{0.0f, 0.0f, 0.0f, 0.0f};
    float wipeFrac = 0.0f;
};

class HideMsg : public CommonMsgOf<22> {
public:
    explicit HideMsg(bool hide) : hide(hide) {}
    // Hide, or show again.
    bool hide;
};

class ScheduleForDemolitionMsg : public CommonMsgOf<24> {};
class PreHibernationMsg : public CommonMsgOf<25> {};
class PostUnHibernationMsg : public CommonMsgOf<26> {};

class RegionDumpLoadMsg : public CommonMsgOf<28> {
public:
    explicit RegionDumpLoadMsg(int32_t kind) : kind(kind) {}
    int32_t kind;
};

// Starts a new fade of the creature's model colours: one key per duration, with the colour of the same
// index, played in the mode (RampMode).
class StartFadeMsg : public CommonMsgOf<29> {
public:
    Array<float> durations{AllocKind::Msg};
    Array<Vec4> colours{AllocKind::Msg};
    int32_t mode = 0;
};

// Starts a new highlight of the creature, one entry per key: the key is the time the ramp takes to reach
// the entry's colour, the value its strength. With on false the highlight ends.
class StartHilitMsg : public CommonMsgOf<30> {
public:
    Array<float> entryKeys{AllocKind::Msg};
    Array<Vec4> entryColours{AllocKind::Msg};
    Array<float> entryValues{AllocKind::Msg};
    bool on = true;
};
class SoundInst;

// A sound with voice-over data has started on the creature: its lip-sync can follow the instance.
class VoiceOverBeginsMsg : public CommonMsgOf<31> {
public:
    explicit VoiceOverBeginsMsg(SoundInst* sound = nullptr, int32_t value = 0) : sound(sound), value(value) {}
    SoundInst* sound;
    int32_t value;
};

} // namespace vyk
