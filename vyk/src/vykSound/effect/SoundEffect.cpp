/*
 * Plays a loaded sample on a back-end voice and keeps that voice's level, pitch and reverb up to
 * date. Start takes a voice, sets it up and puts the instance on the type's playing list; the type
 * then calls CheckRange there, or CheckWaiting for looping instances still without a voice.
 * m_voice is the state the rest turns on: at -1 there is no voice to update, and both Stop and the
 * back end's release callback set it back to that.
 */
#include "vykSound/effect/SoundEffect.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/SoundLaws.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/music/MusicSynth.h"
#include "vykSound/sample/Sample.h"
#include "vykSound/sample/SampleManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vyk {

namespace {

// Attack flags fill bits 3 to 6 and release flags bits 7 to 10. TimeOfFlags shifts up from the
// first bit of a run, so each run must stay contiguous and in the order of kTimeFlagSeconds.
const SoundFlagKey kFlagKeys[] = {
    {"distcull", SoundEffect::kDistCull},
    {"celldist", SoundEffect::kCellDist},
    {"attacktime0", SoundEffect::kAttackTime0},
    {"attacktime1", SoundEffect::kAttackTime0 << 1},
    {"attacktime2", SoundEffect::kAttackTime0 << 2},
    {"attacktime3", SoundEffect::kAttackTime0 << 3},
    {"releasetime0", SoundEffect::kReleaseTime0},
    {"releasetime1", SoundEffect::kReleaseTime0 << 1},
    {"releasetime2", SoundEffect::kReleaseTime0 << 2},
    {"releasetime3", SoundEffect::kReleaseTime0 << 3},
};

// The seconds of the time flags 0 to 3; the lowest flag set wins.
const float kTimeFlagSeconds[] = {0.2f, 0.5f, 1.0f, 2.0f};

float TimeOfFlags(uint32_t flags, uint32_t firstBit)
{
    // With attacktime1 and attacktime3 set, bit 3 is clear and bit 4 answers first: 0.5 seconds.
    for (int32_t i = 0; i < 4; ++i) {
        if (flags & (firstBit << i))
            return kTimeFlagSeconds[i];
    }
    return 0.0f;
}

} // namespace

SoundEffect::SoundEffect(const Symbol& name) : PositionalSound(name, kFlagKeys) {}

SoundEffect::~SoundEffect() = default;

bool SoundEffect::LoadData()
{
    SampleManager* samples = SampleManager::Instance();
    m_sample = samples ? samples->Load(Wave(), Priority()) : nullptr;
    if (!m_sample) {
        DebugTrace("SoundEffect: failed to load or allocate memory for sound %s.spl\n", Wave().CText());
        return false;
    }
    return true;
}

int32_t SoundEffect::DataSize(int32_t platform) const
{
    return m_sample ? m_sample->FileSize(platform) : 0;
}

SoundInst* SoundEffect::NewInstance()
{
    return new SoundEffectInst(this);
}

int32_t SoundEffect::SampleBytes() const
{
    return m_sample ? m_sample->Bytes() : 0;
}

float SoundEffect::AttackTime() const
{
    return TimeOfFlags(Flags(), kAttackTime0);
}

float SoundEffect::ReleaseTime() const
{
    return TimeOfFlags(Flags(), kReleaseTime0);
}

SoundEffectInst::SoundEffectInst(SoundEffect* sound) : SoundInst(false), m_sound(sound)
{
    // These setters reach OnChange, which returns at once while m_voice is -1. Volume and pitch
    // are not copied, as Apply2D, Update3D and SetFrequency bring in the sound's own each time.
    SetPan(sound->Pan());
    SetMaxDistance(sound->MaxDistance());
    SetReverb(sound->Reverb());
}

// The type's lists and the voice's data refer to this instance by address, so it must leave them
// before its memory goes.
SoundEffectInst::~SoundEffectInst()
{
    Stop();
}

void SoundEffectInst::Destroy()
{
    Stop();
    delete this;
}

void SoundEffectInst::Start()
{
    SoundManager* manager = SoundManager::Instance();
    // Returns before Stop, so an instance that already plays or waits stays as it is.
    if (!manager || manager->EffectsDisabled())
        return;
    Stop();
    SoundEffectType* type = SoundEffectType::Instance();
    if (type)
        type->CountStart();
    SoundEffect& sound = *m_sound;
    const float attack = sound.AttackTime();
    const float release = sound.ReleaseTime();
    // Set first, so that the voice starts at the envelope's level; a waiting instance keeps it too.
    if (attack != 0.0f || release != 0.0f)
        SetEnvelope(attack, 1.0f, 0.0f, release);
    Audibility audibility;
    // The audibility is read only after TestAudibility has answered true. If it answers false, a
    // voice is still requested and Update3D sets it silent.
    const bool outOfRange = IsPositional() &&
                            TestAudibility(*this, sound.Flags() & SoundEffect::kCellDist, &audibility) &&
                            audibility.distance > audibility.maxDistance;
    const int32_t voice = outOfRange ? -1 : SND_AllocVoice(-1, sound.Priority(), OnVoiceReleased);
    // Being out of range and getting no voice end alike: Wait lists a looping effect and drops any
    // other.
    if (voice < 0) {
        Wait();
        return;
    }
    // Must be set before the calls below, since SetFrequency and SetVolume send nothing without a
    // voice.
    m_voice = voice;
    const Sample* sample = sound.GetSample();
    SND_SetVoiceData(voice, this);
    SND_SetVoiceSample(voice, sample ? sample->Record() : nullptr);
    SND_SetLooping(voice, Loops());
    SetFrequency();
    m_3d = IsPositional();
    if (m_3d)
        Update3D();
    else
        Apply2D();
    // The listener carries no room reverb of its own: the room counts as 1.
    SND_SetReverbSend(voice, ReverbSend(ParentParams().reverb, Reverb()));
    SND_Start(voice);
    // Starting may have released the voice again (no sample data, a rate it cannot play).
    if (m_voice < 0)
        return;
    if (type)
        type->AddPlaying(this);
    if (IsPaused())
        SND_Silence(m_voice);
}

void SoundEffectInst::StopSoft()
{
    if (Envelope())
        ReleaseEnvelope();
    else
        Stop();
}

void SoundEffectInst::Stop()
{
    if (SoundEffectType* type = SoundEffectType::Instance()) {
        type->RemovePlaying(this);
        type->RemoveWaiting(this);
    }
    m_waiting = false;
    if (m_voice < 0)
        return;
    const int32_t voice = m_voice;
    m_voice = -1;
    // The owner goes first, so that the release does not call back into this instance.
    SND_SetVoiceData(voice, nullptr);
    SND_ReleaseVoice(voice);
}

void SoundEffectInst::SetPaused(bool paused)
{
    SoundInst::SetPaused(paused);
    if (m_voice < 0)
        return;
    if (paused)
        SND_Silence(m_voice);
    else
        SND_Restore(m_voice);
}

void SoundEffectInst::ApplyControl()
{
    // m_left and m_right hold the levels before the envelope, so applying them again does not
    // compound: 0.8 at envelope level 0.5 sends 0.4 and keeps 0.8.
    SetVolume(m_left, m_right);
}

void SoundEffectInst::OnChange(SoundChange kind, const SoundParams& parent)
{
    if (m_voice < 0)
        return;
    if (IsPositional() && !m_3d)
        DebugTrace("Failed to switch sound effect \"%s\",  from 2D to 3D while playing!!!  Position it before "
                   "playing it.\n",
                   m_sound->Name().CText());
    switch (kind) {
    case SoundChange::All:
        if (!m_3d)
            Apply2D();
        SetFrequency();
        break;
    // A 3D voice picks up a new volume at its next Update3D, which does not use the pan values.
    case SoundChange::Volume:
    case SoundChange::Pan:
        if (!m_3d)
            Apply2D();
        break;
    case SoundChange::Pitch:
        SetFrequency();
        break;
    case SoundChange::Reverb:
        SND_SetReverbSend(m_voice, ReverbSend(parent.reverb, Reverb()));
        break;
    case SoundChange::Position:
    case SoundChange::MaxDistance:
        // Followed by the type's periodic look.
        break;
    }
}

void SoundEffectInst::CheckRange()
{
    if (!m_3d || m_voice < 0)
        return;
    // The look comes at count 0; the next 255 visits return here until the byte wraps.
    if ((m_sound->Flags() & SoundEffect::kCellDist) && m_throttle++ != 0)
        return;
    // Beyond its range the voice is silent already; only "distcull" effects give it up.
    if (Update3D() && (m_sound->Flags() & SoundEffect::kDistCull)) {
        Stop();
        if (Loops())
            Wait();
    }
}

void SoundEffectInst::CheckWaiting()
{
    if (!m_waiting)
        return;
    if (IsPositional()) {
        if ((m_sound->Flags() & SoundEffect::kCellDist) && m_throttle++ != 0)
            return;
        Audibility audibility;
        if (!TestAudibility(*this, m_sound->Flags() & SoundEffect::kCellDist, &audibility) || audibility.culled)
            return;
    }
    // Start calls Stop, which takes the instance off the waiting list; if it gets no voice, Wait
    // adds it again.
    Start();
}

bool SoundEffectInst::Loops() const
{
    const Sample* sample = m_sound->GetSample();
    return sample && sample->Loops();
}

void SoundEffectInst::Wait()
{
    if (!Loops())
        return;
    SoundEffectType* type = SoundEffectType::Instance();
    if (!type)
        return;
    type->AddWaiting(this);
    m_waiting = true;
}

void SoundEffectInst::SetFrequency()
{
    const Sample* sample = m_sound->GetSample();
    if (m_voice < 0 || !sample)
        return;
    // The sound's own pitch is added after the crop: 30 + 12 crops to 36, and a sound pitch of 2
    // makes 38.
    const float semitones =
        std::clamp(ParentParams().pitch + Pitch(), kSoundMinPitch, kSoundMaxPitch) + m_sound->Pitch();
    // Pitch moves in 256ths of a semitone, through the synthesizer's tables, which hold 1.0 at 15360.
    constexpr int32_t kUnity = 15360;
    // 38 semitones give 9728, so the factor is looked up at 25088; the clamp keeps that argument
    // within 0 to 30720. A value that is not finite plays at the sample's own rate.
    const int32_t index = std::isfinite(semitones) ? int32_t(std::clamp(semitones, -60.0f, 60.0f) * 256.0f) : 0;
    SND_SetFrequency(m_voice, MUSBANK_PitchFactor(kUnity + index) * float(sample->Rate()));
}

void SoundEffectInst::Apply2D()
{
    const SoundParams& parent = ParentParams();
    const StereoLevels levels = PanLaw(m_sound->Volume() * parent.volume * Volume(), parent.pan + Pan());
    SetVolume(levels.left, levels.right);
}

bool SoundEffectInst::Update3D()
{
    Audibility audibility;
    // A failed test means silent but not out of range, so CheckRange does not stop a distcull
    // effect for it.
    if (!TestAudibility(*this, m_sound->Flags() & SoundEffect::kCellDist, &audibility)) {
        SetVolume(0.0f, 0.0f);
        return false;
    }
    if (audibility.culled) {
        SetVolume(0.0f, 0.0f);
        return true;
    }
    const StereoLevels levels = DistanceLaw(m_sound->Volume() * ParentParams().volume * Volume(), audibility);
    SetVolume(levels.left, levels.right);
    return false;
}

void SoundEffectInst::SetVolume(float left, float right)
{
    m_left = left;
    m_right = right;
    if (m_voice < 0)
        return;
    const float level = GetEnvelopeLevel();
    left = std::clamp(left * level, -1.0f, 1.0f);
    right = std::clamp(right * level, -1.0f, 1.0f);
    SND_SetVolumePan(m_voice, VoiceLevel(left), VoiceLevel(right));
}

void SoundEffectInst::OnVoiceReleased(int32_t voice)
{
    auto* instance = static_cast<SoundEffectInst*>(SND_GetVoiceData(voice));
    // An instance that holds another voice by now must not lose it through the release of this
    // one.
    if (!instance || instance->m_voice != voice)
        return;
    instance->m_voice = -1;
    SND_SetVoiceData(voice, nullptr);
    if (SoundEffectType* type = SoundEffectType::Instance())
        type->RemovePlaying(instance);
}

} // namespace vyk
