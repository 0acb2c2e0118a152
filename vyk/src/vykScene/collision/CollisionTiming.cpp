/*
 * Collects the collision system's counters in one shared object and prints them as a table of
 * times, probe shares and work counts. Timers and counting calls add to the raw values between
 * reports. Each report folds these into running sums, refreshes the shown averages once every 30
 * calls, prints the shown values and then clears the raw ones. The printed averages therefore stay
 * the same between refreshes, and are zero until the first 30 calls are complete.
 */
#include "vykScene/collision/CollisionTiming.h"

#include "vykRender/device/RenderDevice.h"

namespace vyk {

CollisionTiming& CollisionTiming::Global()
{
    static CollisionTiming timing;
    return timing;
}

// Clears the call count along with the sums, so the next average again covers a full 30 reports. A
// CollisionTimer alive across this call still adds its whole life afterwards.
void CollisionTiming::Reset()
{
    *this = CollisionTiming();
}

void CollisionTiming::Report(RenderDevice& device, int32_t dynamicRecords, int32_t records)
{
    for (int32_t i = 0; i < kCount; ++i)
        m_sums[i] += m_raw[i];
    if (++m_calls == kAveragedCalls) {
        const uint64_t cycles = CyclesPerMicrosecond();
        for (int32_t i = 0; i < kCount; ++i) {
            // Both divisions drop the remainder. A sum of 9,000,000 cycles gives an average of
            // 300,000, shown as 100 at 3,000 cycles per microsecond; a count that totals 29 over
            // the 30 calls shows as 0.
            const uint64_t average = m_sums[i] / kAveragedCalls;
            m_shown[i] = uint32_t(IsTime(i) ? average / cycles : average);
            m_sums[i] = 0;
        }
        m_calls = 0;
    }

    using C = CollisionCounter;
    const uint32_t g = Shown(C::GetVelocities);
    const uint32_t n = Shown(C::InitialNbodyUpdate);
    const uint32_t d = Shown(C::CollideDetectors);
    const uint32_t m = Shown(C::MarkPairs);
    const uint32_t c = Shown(C::CheckCollisions);
    const uint32_t s = Shown(C::CollideSolidGeometry);
    const uint32_t c2 = Shown(C::CheckCollisionsSolid);
    const uint32_t a = Shown(C::AdvanceCds);
    const uint32_t pm = Shown(C::PostmortemCallbacks);
    const uint32_t pt = Shown(C::ProbeTime);
    const uint32_t cs = Shown(C::CoreSphere);
    const uint32_t nu = Shown(C::NbodyUpdateExtents);
    const uint32_t nc = Shown(C::NbodyCloneAndDelete);

    // Only the four outer phases are added: the indented times below are parts of the detector and
    // solid phases and would be counted twice.
    device.PrintLine("Collision Resolution Time:       %u          ver 104\n", g + n + d + s);
    device.PrintLine("    get velocities time              %u\n", g);
    device.PrintLine("    initial nbody update time        %u\n", n);
    device.PrintLine("    collide detectors time           %u\n", d);
    device.PrintLine("        mark pairs time                  %u\n", m);
    device.PrintLine("        check collisions time            %u\n", c);
    device.PrintLine("        other                            %u\n", d - c - m);
    device.PrintLine("    collide solid geom time          %u\n", s);
    device.PrintLine("        check collisions time            %u\n", c2);
    device.PrintLine("            collide prims time               %u\n", Shown(C::CollidePrims));
    device.PrintLine("        advance cds time                 %u\n", a);
    device.PrintLine("        postmortem callbacks time        %u\n", pm);
    // The prims time is not subtracted here, because it is printed as a part of the solid checks,
    // which c2 already covers.
    device.PrintLine("        other                            %u\n", s - pm - a - c2);
    device.PrintLine("\n");
    device.PrintLine("----------------------------------------------\n");
    device.PrintLine("\n");
    device.PrintLine("Probe time                        %u\n", pt);
    device.PrintLine("    core sphere time                  %u\n", cs);
    device.PrintLine("    nbody update extents time         %u\n", nu);
    device.PrintLine("    nbody clone and delete CD         %u\n", nc);
    device.PrintLine("    other                             %u\n", pt - nc - nu - cs);
    device.PrintLine("\n");
    // A frame without probes shows no share rather than a division by zero.
    const double nbodyPercent = pt == 0 ? 0.0 : double(nc + nu) * 100.0 / double(pt);
    device.PrintLine("Probe percent nbody                   %f\n", nbodyPercent);
    device.PrintLine("\n");
    device.PrintLine("----------------------------------------------\n");
    device.PrintLine("\n");
    device.PrintLine("number of pair checks  %u\n", Shown(C::PairChecks));
    device.PrintLine("number of prims        %u\n", Shown(C::Prims));
    device.PrintLine("number of time steps   %u\n", Shown(C::TimeSteps));
    // The two record counts are this call's arguments, not averages, so they can change on every
    // report.
    device.PrintLine("num dyn collideables   %u\n", uint32_t(dynamicRecords));
    device.PrintLine("num     collideables   %u\n", uint32_t(records));
    device.PrintLine("\n");

    // Cleared on every call, not just when the averages refresh; otherwise the next call would add
    // the same amounts to the sums again.
    for (uint64_t& raw : m_raw)
        raw = 0;
}

} // namespace vyk
