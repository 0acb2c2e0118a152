/*
 * Draws the player's debug text and shapes for the view being drawn, with one block for each debug
 * flag. Text goes out in three ways: at fixed pixels for the behaviour names, at the player's
 * place in the world for most values, or through the device's own line printing. The blocks do not
 * depend on each other and read their values from m_state, the lore, the health, the motion and
 * the player creature. The method returns false whether or not it drew anything.
 */
#include "game/messages/GameDebugFlags.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/react/ReactTables.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/containers/Map.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Vec4.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace malrek {

namespace {

const vyk::Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const vyk::Vec4 kCyan{0.0f, 1.0f, 1.0f, 1.0f};
const vyk::Vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const vyk::Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const vyk::Vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const vyk::Vec4 kMagenta{1.0f, 0.0f, 1.0f, 1.0f};
const vyk::Vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};

// The behaviour names stand on the 640 by 480 text frame, whose pixels are two of the device's.
constexpr int32_t kDevicePixelsPerTextPixel = 2;
// The first name line stands here in text pixels, and later lines go upwards by kNameLine: 300,
// 286, 272.
constexpr int32_t kNamesX = 100;
constexpr int32_t kNamesY = 300;
constexpr int32_t kNameLine = 14;
constexpr float kPositionMarkerSize = 4.0f;
constexpr float kSensedMarkerSize = 24.0f;
// Lifts the marker or circle above the creature's position, so it does not lie at its root.
constexpr float kSensedMarkerRaise = 36.0f;
constexpr float kFacingLength = 50.0f;

bool IsShown(uint32_t item)
{
    return DebugFlags::IsSet(kDebugPlayer, item);
}

// Takes y in text pixels and doubles it for the device, so 300 becomes 600 and x becomes 200. The
// colour's fourth value is not passed on.
void PrintOnFrame(vyk::RenderDevice& device, int32_t y, const vyk::Vec4& colour, const char* text)
{
    device.PrintAtPixelColor(kNamesX * kDevicePixelsPerTextPixel, y * kDevicePixelsPerTextPixel, colour.x, colour.y,
                             colour.z, "%s", text);
}

// The text at the creature's root, in the colour, on the device of the view being drawn.
void DrawCreatureDebugText(vyk::RenderDevice& device, const Creature& creature, const vyk::Vec4& colour,
                           const char* format, ...) __attribute__((format(printf, 4, 5)));
void DrawCreatureDebugText(vyk::RenderDevice& device, const Creature& creature, const vyk::Vec4& colour,
                           const char* format, ...)
{
    char text[vyk::DebugTextDevice::kLineSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit the buffer, and the multi-line blocks share this one limit. The
    // result is printed through "%s", so a percent sign in a name or description is not read as a
    // format again.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    device.PrintAtWorld(creature.Position(), colour, "%s", text);
}

// The first name in name order whose creator is the given one; null for none.
const char* NameOf(const vyk::Map<vyk::String, vyk::BehaviorCreator>& names, vyk::BehaviorCreator creator)
{
    // The returned text belongs to the map's key, so it is good only while the map lives.
    for (const auto& [name, named] : names)
        if (named == creator)
            return name.CText();
    return nullptr;
}

} // namespace

bool MalrekTopLevelBehavior::DrawDebugOverlay(vyk::DrawMsg& msg)
{
    // Runs before the test below, so the input record is drawn even without a device or a player.
    m_state.DrawInputRecord();
    Creature* player = Player();
    if (!msg.device || !player)
        return false;
    vyk::RenderDevice& device = *msg.device;
    const vyk::Vec3 at = player->Position();
    const float heading = player->Rotation().z;

    if (IsShown(PlayerDebugFlag::ShowMalreksBehaviors)) {
        // Maps names to creators, since the state keeps only creators. It must outlive current,
        // which points into one of its keys.
        vyk::Map<vyk::String, vyk::BehaviorCreator> names;
        ReactTables::RegisterBehaviors(names);
        const char* current = nullptr;
        // The first match in the map's order wins; if none matches, the "current" line is left out
        // and the history starts in its place.
        for (const auto& [name, creator] : names) {
            if (IsSubBehaviorOfKind(creator)) {
                current = name.CText();
                break;
            }
        }
        int32_t y = kNamesY;
        char line[vyk::DebugTextDevice::kLineSize];
        if (current) {
            std::snprintf(line, sizeof line, "current:%s", current);
            PrintOnFrame(device, y, kWhite, line);
            y -= kNameLine;
        }
        constexpr int32_t kRing = MalrekState::kHistorySize;
        // The newest entry lies just behind historyPos. Adding kRing first keeps the left side of
        // % from going negative: in a ring of 8 with historyPos 0, (0 + 8 - 1) % 8 gives 7.
        const int32_t newest = (m_state.historyPos + kRing - 1) % kRing;
        const float reference = m_state.historyTimes[newest];
        // Walks from newest to oldest and stops at an empty slot or on coming round to historyPos.
        // That slot itself is not printed, so a full ring shows kRing - 1 entries at the most.
        for (int32_t pos = newest; m_state.historyCreators[pos] && pos != m_state.historyPos;
             pos = (pos + kRing - 1) % kRing) {
            // A creator without a registered name is passed over and leaves no gap, because y
            // moves only after a line is printed.
            if (const char* name = NameOf(names, m_state.historyCreators[pos])) {
                // Times are relative to the newest entry, which shows 0; with the newest at 12.5,
                // an entry from 10.0 shows -2.5.
                std::snprintf(line, sizeof line, "%s at %f", name, double(m_state.historyTimes[pos] - reference));
                PrintOnFrame(device, y, kCyan, line);
                y -= kNameLine;
            }
        }
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksPosition)) {
        vyk::DebugDraw::Marker(at, kPositionMarkerSize, kWhite, heading, false);
        device.PrintLine("malrek( %.3f, %.3f, %.3f )", double(at.x), double(at.y), double(at.z));
    }
    if (IsShown(PlayerDebugFlag::ShowElapsedPlayerTime)) {
        // Fractions of a second are dropped: 3725.9 becomes 3725 and prints as 1:02:05. Hours are
        // not wrapped.
        const int32_t s = int32_t(m_state.playTime);
        device.PrintLine("time: %d:%02d:%02d\n", s / 3600, (s / 60) % 60, s % 60);
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksLore) && m_lore) {
        DrawCreatureDebugText(device, *player, kWhite,
                              "Cur Lore: %.5f\nMax Lore: %.5f\nLore Level: %d\nNum Lore Levels: %d\n",
                              double(m_lore->ShownLore()), double(m_lore->ShownThreshold()), m_lore->Level(),
                              m_lore->GetLevelCount());
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksChargeMovePoints)) {
        // The cast gives null both for no selected gift and for one that is not point based. The
        // text is then white with a cost of 0.00; magenta means the gift can be used now.
        const auto* pointBased = dynamic_cast<const PointBasedDarkGift*>(m_state.GetSelectedGift());
        DrawCreatureDebugText(device, *player, pointBased && pointBased->CanUse() ? kMagenta : kWhite,
                              "Curr Charge Move Points: %.2f\nMax Charge Move Points: %.2f\n"
                              "Charge Move Point Cost: %.2f\n",
                              double(m_state.GetChargePoints()), double(m_state.GetMaxChargePoints()),
                              double(pointBased ? pointBased->GetCost() : 0.0f));
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksHitPoints) && m_health) {
        DrawCreatureDebugText(device, *player, kWhite, "Cur health : %.2f\nMax health: %.2f",
                              double(m_health->ShownHealth()), double(m_health->ShownMax()));
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksVelocity)) {
        // This is motion.velocity, not the measured velocity that HandleGetMotion reports.
        DrawCreatureDebugText(device, *player, kWhite, "Velocity: (%.2f, %.2f, %.2f)\n", double(motion.velocity.x),
                              double(motion.velocity.y), double(motion.velocity.z));
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksPlatformInfo))
        DrawCreatureDebugText(device, *player, kWhite, "OnPlatform:%d", m_state.connectedPlatform.Get() ? 1 : 0);
    if (IsShown(PlayerDebugFlag::DrawMalreksEnemySenseStuff)) {
        if (const CreatureSensor* sensor = m_state.Sensor()) {
            vyk::DebugDraw::Circle(at, sensor->Range(), kCyan);
            for (const CreatureSensor::Sensed& sensed : sensor->InRange()) {
                // Sensed creatures are held by handle, so an entry whose creature no longer
                // resolves is skipped.
                if (const Creature* creature = sensed.creature.Get()) {
                    const vyk::Vec3 p = creature->Position();
                    vyk::DebugDraw::Marker({p.x, p.y, p.z + kSensedMarkerRaise}, kSensedMarkerSize,
                                           sensed.inSight ? kCyan : kBlue, creature->Rotation().z, false);
                }
            }
        }
        if (m_state.IsInCombatMode()) {
            const MalrekTuning& tune = *m_state.Tune();
            const float front = tune.frontHalfAngle;
            const float side = tune.sideLimit;
            const vyk::Vec4 colours[4] = {kRed, kGreen, kBlue, kGrey};
            // Each pass draws one distance band in one colour over all four arcs. The inner radius
            // is 0, so a band reaches from the player outwards and the bands overlap. With heading
            // 0, front 0.5 and side 2.0, the front arc runs from -0.5 to 0.5 and the side arcs
            // from 0.5 to 2.0 and from -2.0 to -0.5.
            for (int32_t k = 0; k < 4; ++k) {
                vyk::DebugDraw::RingSector(at, 0.0f, tune.frontDistances[k], heading - front, heading + front,
                                           colours[k]);
                vyk::DebugDraw::RingSector(at, 0.0f, tune.sideDistances[k], heading + front, heading + side,
                                           colours[k]);
                vyk::DebugDraw::RingSector(at, 0.0f, tune.sideDistances[k], heading - side, heading - front,
                                           colours[k]);
                // The rear is what the other arcs leave over, so its start is greater than its
                // end: in the example above, from 2.0 round the back to -2.0.
                vyk::DebugDraw::RingSector(at, 0.0f, tune.rearDistances[k], heading + side, heading - side,
                                           colours[k]);
            }
        }
        // Needs neither the sensor nor combat mode, only a target that still resolves.
        if (const Creature* target = m_state.engageTarget.Get()) {
            const vyk::Vec3 p = target->Position();
            vyk::DebugDraw::Circle({p.x, p.y, p.z + kSensedMarkerRaise}, kSensedMarkerSize, kMagenta);
        }
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksAnimations)) {
        if (vyk::AnimationInst* animation = player->GetAnimationInst()) {
            vyk::String description;
            animation->DescribeState(&description);
            DrawCreatureDebugText(device, *player, kWhite, "%s\n", description.CText());
        }
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksFacing)) {
        const float tilt = player->Rotation().y;
        const float x = kFacingLength * std::cos(heading);
        // Turns a forward line by the heading, then tilts it about the y axis, which keeps its
        // length. Heading 0 and tilt 0.1 give about (49.75, 0, -4.99); at a heading of a quarter
        // turn x is nearly 0, so the tilt hardly shows.
        const vyk::Vec3 turned{x * std::cos(tilt), kFacingLength * std::sin(heading), -x * std::sin(tilt)};
        vyk::DebugDraw::Line(at, at + turned, kCyan);
    }
    // The same flag makes Checkpoint post its message once on arrival; here the stored checkpoint
    // is printed on every draw.
    if (IsShown(PlayerDebugFlag::ShowCheckpointInfo)) {
        device.PrintLine("Last checkpoint: %s:%s\n", m_state.lastCheckpoint.region.CText(),
                         m_state.lastCheckpoint.checkpoint.CText());
    }
    if (IsShown(PlayerDebugFlag::ShowMalreksBlockingPreference)) {
        // SavedGameRecord saves this same value as the blocking mode. A value other than 0 or 1
        // prints nothing.
        if (m_state.assistedBlockingOff == 0)
            DrawCreatureDebugText(device, *player, kGreen, "BLOCKING: AUTO");
        else if (m_state.assistedBlockingOff == 1)
            DrawCreatureDebugText(device, *player, kWhite, "BLOCKING: MANUAL");
    }
    return false;
}

} // namespace malrek
