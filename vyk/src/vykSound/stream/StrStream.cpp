/*
 * Plays sounds from stream files and keeps each playing instance in step with its group, the
 * listener and the stream player. Start drops the instance's old run, checks range and budget,
 * opens a stream and joins the type's playing list; a looping sound that gets no start joins the
 * waiting list instead. The type's periodic visits then follow the position, notice the end and
 * retry waiting instances. Levels pass through SetLevels, which ramps large steps. The player's
 * callbacks set the voice flags and, for lip streams, start and end the clock that mouth values
 * are read at.
 */
#include "vykSound/stream/StrStream.h"

#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSound/core/SoundEnvelope.h"
#include "vykSound/core/SoundLaws.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/lipsync/LipSync.h"
#include "vykSound/stream/StrStreamType.h"
#include "vykSound/stream/StreamPlayer.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyk {

namespace {

// The base class turns these definition keys into flag bits. "looping" is also written by the
// stream types, from the file's header.
const SoundFlagKey kFlagKeys[] = {
    {"distcull", StrStream::kDistCull},
    {"celldist", StrStream::kCellDist},
    {"looping", StrStream::kLooping},
};

// The name the stream player opens: the resolved path of the stream resource, or the name itself while
// the program's archive is open, whose entries are found by name.
String StreamPath(const Symbol& file)
{
    // OpenStreamFile in the stream type makes the same choice between archive and loose file, so
    // the header is read from the place the player streams from; change both together.
    ArchiveFile* archive = TheArchive();
    ResourceManager* resources = ResourceManager::Instance();
    if ((archive && archive->IsOpen()) || !resources)
        return String::FromSymbol(file);
    return resources->ResolvePath(kResourceAudioStream, String::FromSymbol(file));
}

} // namespace

StrStream::StrStream(const Symbol& name) : PositionalSound(name, kFlagKeys) {}

void StrStream::ReadDefinition(const KeywordTable& definition)
{
    PositionalSound::ReadDefinition(definition);
    // These three keys come from the file's header. Count and rate give LipStreamInst the length
    // of its line.
    definition.GetInt32(Symbol::FromText("samplecount"), m_sampleCount);
    definition.GetInt8(Symbol::FromText("channelcount"), m_channelCount);
    definition.GetInt32(Symbol::FromText("samplerate"), m_sampleRate);
}

SoundInst* StrStream::NewInstance()
{
    return new StrStreamInst(this, false);
}

// The one name for the stream path, the lip data and the debug page.
const Symbol& StrStream::File() const
{
    return Wave().IsEmpty() ? Name() : Wave();
}

LipStream::LipStream(const Symbol& name) : StrStream(name) {}

LipStream::~LipStream() = default;

bool LipStream::LoadData()
{
    LipSyncManager* manager = LipSyncManager::Instance();
    // The result is true either way: without lip data the line still plays, and MouthValue answers
    // -1.
    m_lipSync = manager ? manager->Load(File()) : nullptr;
    if (!m_lipSync)
        DebugTrace("LipStream: failed to load or allocate memory for sound %s.lip\n", File().CText());
    return true;
}

SoundInst* LipStream::NewInstance()
{
    return new LipStreamInst(this);
}

StrStreamInst::StrStreamInst(StrStream* sound, bool updates) : SoundInst(updates), m_sound(sound)
{
    // The sound's volume counts once, in the level laws, as it does for effects.
    SetPitch(sound->Pitch());
    SetPan(sound->Pan());
    SetMaxDistance(sound->MaxDistance());
    SetReverb(sound->Reverb());
    // Only a first value: Start sets the flag again from IsPositional().
    m_flags |= kPositional;
    if (sound->Flags() & StrStream::kCellDist)
        m_flags |= kThrottled;
}

StrStreamInst::~StrStreamInst()
{
    // Takes the instance off the type's lists, which hold bare pointers, and closes the stream
    // whose callbacks lead back here.
    StrStreamInst::Stop();
}

void StrStreamInst::Destroy()
{
    delete this;
}

void StrStreamInst::Start()
{
    SoundManager* manager = SoundManager::Instance();
    StrStreamType* type = StrStreamType::Instance();
    // Nothing in this class clears kFailed, so an instance whose stream could not be created stays
    // silent on every later Start.
    if (!manager || !type || manager->StreamsDisabled() || (m_flags & kFailed))
        return;
    // Gives back the instance's own place before the budget is counted. With a limit of 8 and 8
    // playing, this one included, the restart sees 7 and needs to stop no other stream.
    Stop();
    StrStream& sound = *m_sound;
    bool started = false;
    Audibility audibility;
    // Only a positional "distcull" sound can be refused for range, and only when the test gives an
    // answer; without one the start goes ahead.
    const bool inRange = !IsPositional() || !(sound.Flags() & StrStream::kDistCull) ||
                         !TestAudibility(*this, sound.Flags() & StrStream::kCellDist, &audibility) ||
                         !audibility.culled;
    // MakeRoom is reached only when the budget is full, and it stops another stream as it answers.
    const bool room = type->Playing().Count() < manager->MaxAudioStreams() || type->MakeRoom(sound.Priority());
    if (inRange && room) {
        const String path = StreamPath(sound.File());
        m_stream = SNDSTRM_Create(path.CText(), this, IsPositional(), OnVoiceStarted, OnVoiceReleased);
        if (!m_stream) {
            // The return also skips the waiting list, so a looping sound with a failed stream is
            // not retried by the visits.
            m_flags |= kFailed;
            return;
        }
        // While this is set SetLevels starts no ramp, so the first level is in place before the
        // voice plays.
        m_flags |= kSettingUp;
        if (IsPositional()) {
            m_flags |= kPositional;
            Update3D(false);
        } else {
            m_flags &= ~kPositional;
            Apply2D(false);
        }
        // Rooms carry no reverb of their own here: the room's factor is 1.
        SNDSTRM_SetReverb(m_stream, ReverbSend(ParentParams().reverb, Reverb()));
        SNDSTRM_Play(m_stream);
        // A paused instance still gets its stream, held at once, so that SetPaused(false) has
        // something to restart.
        if (IsPaused())
            SNDSTRM_Pause(m_stream);
        m_flags &= ~kSettingUp;
        type->AddPlaying(this);
        started = true;
    }
    // A sound that doesn't loop is simply dropped when it can't start; only looping ones wait.
    if (!started && sound.Loops())
        type->AddWaiting(this);
}

void StrStreamInst::Stop()
{
    m_flags |= kStopping;
    if (StrStreamType* type = StrStreamType::Instance())
        type->Remove(this);
    // The member is cleared before the close, so a release callback arriving during it no longer
    // matches m_stream and returns early. VoiceReleased isn't called then, which is why
    // LipStreamInst::Stop finishes its line itself.
    SndStream* stream = m_stream;
    m_stream = nullptr;
    SNDSTRM_Close(stream);
    delete m_ramp;
    m_ramp = nullptr;
    m_flags &= ~(kStopping | kHasVoice | kVoiceStarted);
}

bool StrStreamInst::IsPlaying()
{
    // A waiting instance counts as playing although it has no stream, so its owner doesn't take a
    // looping sound that is out of range for finished.
    return (m_flags & kOnWaitingList) || SNDSTRM_IsPlaying(m_stream);
}

void StrStreamInst::SetPaused(bool paused)
{
    SoundInst::SetPaused(paused);
    if (!m_stream)
        return;
    if (paused)
        SNDSTRM_Pause(m_stream);
    else
        SNDSTRM_Restart(m_stream);
}

void StrStreamInst::ApplyControl()
{
    // Sends the stored levels again, which were kept without the envelope, so that the envelope's
    // present level takes effect.
    SetLevels({m_left, m_right}, false);
}

void StrStreamInst::VoiceStarted()
{
    m_flags |= kVoiceStarted;
}

void StrStreamInst::OnChange(SoundChange kind, const SoundParams& parent)
{
    if (!m_stream)
        return;
    // 2D or 3D is settled when Start creates the stream. A later change is only reported, and the
    // instance keeps its 2D levels until it is started again.
    if (IsPositional() && !(m_flags & kPositional))
        DebugTrace("Failed to switch sound stream \"%s\",  from 2D to 3D while playing!!!  Position it before "
                   "playing it.\n",
                   m_sound->Name().CText());
    switch (kind) {
    // A positional stream is passed over here: its next due visit works the new volume into the
    // distance law.
    case SoundChange::All:
    case SoundChange::Volume:
    case SoundChange::Pan:
        if (!(m_flags & kPositional))
            Apply2D(true);
        break;
    case SoundChange::Reverb:
        SNDSTRM_SetReverb(m_stream, ReverbSend(parent.reverb, Reverb()));
        break;
    case SoundChange::Pitch:
    case SoundChange::Position:
    case SoundChange::MaxDistance:
        // Streams play at their own rate; the position is followed by the periodic visits.
        break;
    }
}

bool StrStreamInst::VisitDue()
{
    // The 8-bit counter wraps to 0 on the 256th call. Instances without "celldist" don't touch it,
    // and playing and waiting visits share it.
    return !(m_flags & kThrottled) || ++m_throttle == 0;
}

void StrStreamInst::VisitPlaying()
{
    // An ended ramp must go, since SetLevels sends a ramp's values in place of the target for as
    // long as one exists.
    if (m_ramp && m_ramp->HasEnded()) {
        delete m_ramp;
        m_ramp = nullptr;
    }
    if (!SNDSTRM_IsPlaying(m_stream)) {
        Stop();
        return;
    }
    if (!(m_flags & kPositional) || !VisitDue())
        return;
    // Out of range a stream is silent; only with "distcull" does it stop (and wait, when it loops).
    if (Update3D(true) && (m_sound->Flags() & StrStream::kDistCull)) {
        Stop();
        // Has to follow Stop, which takes the instance off both lists.
        if (m_sound->Loops())
            if (StrStreamType* type = StrStreamType::Instance())
                type->AddWaiting(this);
    }
}

void StrStreamInst::VisitWaiting()
{
    if (IsPositional() && !VisitDue())
        return;
    Audibility audibility;
    // Stricter than Start: a positional instance needs a definite in-range answer here. Start then
    // checks the budget and puts the instance back on the waiting list if there is still no room.
    if (!IsPositional() || (TestAudibility(*this, m_sound->Flags() & StrStream::kCellDist, &audibility) &&
                            !audibility.culled))
        Start();
}

void StrStreamInst::Apply2D(bool smooth)
{
    const SoundParams& parent = ParentParams();
    // Volumes multiply and pans add: a sound at 0.5 in a group at 0.8 with its own volume 0.5
    // plays at 0.2.
    SetLevels(PanLaw(m_sound->Volume() * parent.volume * Volume(), parent.pan + Pan()), smooth);
}

bool StrStreamInst::Update3D(bool smooth)
{
    Audibility audibility;
    if (!TestAudibility(*this, m_sound->Flags() & StrStream::kCellDist, &audibility) || audibility.culled) {
        SetLevels({0.0f, 0.0f}, smooth);
        // Silence alone isn't out of range: without a listener the stream goes quiet but isn't
        // reported, so "distcull" doesn't stop it.
        return audibility.listener && audibility.culled;
    }
    SetLevels(DistanceLaw(m_sound->Volume() * ParentParams().volume * Volume(), audibility), smooth);
    return false;
}

void StrStreamInst::SetLevels(const StereoLevels& levels, bool smooth)
{
    // Kept before the envelope is applied, so that ApplyControl doesn't multiply it in twice.
    m_left = levels.left;
    m_right = levels.right;
    if (!m_stream)
        return;
    const float envelope = GetEnvelopeLevel();
    float left = std::clamp(levels.left * envelope, -1.0f, 1.0f);
    float right = std::clamp(levels.right * envelope, -1.0f, 1.0f);
    // Before its voice has started there is no level to ramp from: the voice starts at the new one.
    if (smooth && !(m_flags & kSettingUp) && (m_flags & kHasVoice)) {
        float currentLeft = 0.0f;
        float currentRight = 0.0f;
        SNDSTRM_GetVolume(m_stream, &currentLeft, &currentRight);
        // With a current left level of 0.2, a target of 0.6 differs by 0.4 and starts a ramp over
        // 0.3 seconds; a target of 0.4 differs by 0.2 and is set directly if no ramp is running.
        // One channel over the step ramps both.
        if (std::fabs(left - currentLeft) > kRampStep || std::fabs(right - currentRight) > kRampStep) {
            if (!m_ramp) {
                m_ramp = new SoundRamp;
                m_ramp->Start(this, currentLeft, left, currentRight, right, kRampSeconds);
            } else if (m_ramp->EndA() != left || m_ramp->EndB() != right) {
                // Reached only for a new target, so repeated calls with the same one let the ramp
                // run on.
                m_ramp->Restart(currentLeft, left, currentRight, right);
            }
        }
    }
    if (m_ramp) {
        left = m_ramp->A();
        right = m_ramp->B();
    }
    SNDSTRM_SetVolume(m_stream, VoiceLevel(left), VoiceLevel(right));
}

void StrStreamInst::OnVoiceStarted(SndStream* stream, int32_t)
{
    auto* instance = static_cast<StrStreamInst*>(SNDSTRM_GetOwner(stream));
    // A callback for a stream the instance has since closed or replaced is ignored.
    if (!instance || instance->m_stream != stream)
        return;
    instance->m_flags |= kHasVoice;
    instance->VoiceStarted();
}

void StrStreamInst::OnVoiceReleased(SndStream* stream, int32_t)
{
    auto* instance = static_cast<StrStreamInst*>(SNDSTRM_GetOwner(stream));
    if (!instance || instance->m_stream != stream)
        return;
    instance->m_flags &= ~kHasVoice;
    // The voice ended by itself, so the instance is stopped here. For a lip stream both Stop and
    // VoiceReleased reach Finish, whose second run changes nothing.
    if (!(instance->m_flags & kStopping))
        instance->Stop();
    instance->VoiceReleased();
}

LipStreamInst::LipStreamInst(LipStream* sound) : StrStreamInst(sound, false), m_lipStream(sound) {}

LipStreamInst::~LipStreamInst()
{
    // Must happen here: the base destructor runs only the base Stop, which would leave the
    // instance registered with the lip stream type.
    LipStreamInst::Stop();
}

void LipStreamInst::Start()
{
    m_lipPosition = 0.0f;
    StrStreamInst::Start();
}

void LipStreamInst::Stop()
{
    StrStreamInst::Stop();
    Finish();
}

bool LipStreamInst::IsPlaying()
{
    const StrStream& sound = GetStrStream();
    float length = std::numeric_limits<float>::infinity();
    // 96000 samples at 48000 give 2 seconds, so the line counts as playing up to position 4. A
    // looping sound, or one without a known rate, has no limit.
    if (!sound.Loops() && sound.SampleRate() > 0)
        length = float(sound.SampleCount()) / float(sound.SampleRate());
    const bool playing = StrStreamInst::IsPlaying() && m_lipPosition <= length + kGraceSeconds;
    // Asking has an effect: a line found to be over is finished and unregistered on the spot.
    if (!playing && m_running)
        Finish();
    return playing;
}

void LipStreamInst::Update(float dt)
{
    if (!IsPaused())
        m_lipPosition += dt;
    if (!IsPlaying())
        Stop();
}

void LipStreamInst::VoiceStarted()
{
    StrStreamInst::VoiceStarted();
    m_running = true;
    // Zeroed again because the base Start calls Stop, which moves the position of a line still
    // running to its end.
    m_lipPosition = 0.0f;
    if (!m_registered)
        if (LipStreamType* type = LipStreamType::Instance()) {
            type->Register(this);
            m_registered = true;
        }
}

void LipStreamInst::VoiceReleased()
{
    Finish();
}

void LipStreamInst::Finish()
{
    if (m_running) {
        // Only a running line is moved to its end, so further calls leave the position alone.
        const LipSync* lip = m_lipStream->GetLipSync();
        m_lipPosition = lip ? lip->GetDuration() : m_lipPosition;
    }
    m_running = false;
    if (m_registered)
        if (LipStreamType* type = LipStreamType::Instance())
            type->Unregister(this);
    m_registered = false;
}

float LipStreamInst::MouthValue(int32_t channel) const
{
    const LipSync* lip = m_lipStream->GetLipSync();
    return lip ? lip->GetChannel(channel, m_lipPosition) : -1.0f;
}

} // namespace vyk
