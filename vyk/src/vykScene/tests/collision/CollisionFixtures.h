#pragma once

// What the collision model tests share: meshes built in code and handed to the builder, and the packed
// triangles of a built model read back.

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/tables/KeywordTable.h"
#include "tests/support/FakeBody.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/math/Matrix.h"

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace collisiontest {

using vyk::Vec3;

// Input primitives over vertices: triangles with an attribute (-1 for a plain triangle) and spheres.
struct Mesh {
    struct Sphere {
        std::array<float, 4> centreAndRadius;
        int32_t flags;
    };

    std::vector<Vec3> vertices;
    // Three vertex indices and the attribute index.
    std::vector<std::array<int16_t, 4>> triangles;
    std::vector<Sphere> spheres;

    void Triangle(int16_t a, int16_t b, int16_t c, int16_t attribute = -1) { triangles.push_back({a, b, c, attribute}); }
    void AddSphere(const Vec3& centre, float radius, int32_t kind, int32_t attribute = 0)
    {
        spheres.push_back({{centre.x, centre.y, centre.z, radius}, vyk::CollisionPrimFlags::Pack(kind, attribute)});
    }
    // The primitives in order: triangles, then spheres.
    std::vector<vyk::CollisionInputPrim> Prims() const;
    vyk::CollisionModel* Build(const vyk::Array<vyk::CollisionBoneGroup>* groups = nullptr,
                               const vyk::KeywordTable* modelAttributes = nullptr,
                               const vyk::Array<vyk::KeywordTable>* primAttributes = nullptr,
                               const char* name = nullptr) const;
};

// Every packed triangle of the model, in word order.
std::vector<vyk::CollisionPrimWord> Triangles(const vyk::CollisionModel& model);
// The edge classes of the model's triangles, in word order.
std::vector<int32_t> Classes(const vyk::CollisionModel& model);

// Bytes laid out by hand as a chunk file lays them out: little-endian values aligned to their width from
// the start, padded with 0xFF; raw blocks unaligned.
class LaidOut {
public:
    LaidOut& I16(int16_t v) { return Value(&v, 2); }
    LaidOut& U16(uint16_t v) { return Value(&v, 2); }
    LaidOut& I32(int32_t v) { return Value(&v, 4); }
    LaidOut& U32(uint32_t v) { return Value(&v, 4); }
    LaidOut& F32(float v) { return Value(&v, 4); }
    LaidOut& U8(uint8_t v) { return Value(&v, 1); }
    LaidOut& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // A keyword table chunk of bool fields, each named by its position in the file's symbol list.
    LaidOut& BoolTable(std::initializer_list<int16_t> names);
    const std::string& Bytes() const { return m_bytes; }

private:
    LaidOut& Value(const void* v, size_t width)
    {
        while (m_bytes.size() % width)
            m_bytes += char(0xFF);
        m_bytes.append(static_cast<const char*>(v), width);
        return *this;
    }

    std::string m_bytes;
};

// Bytes written through a resource output that numbers names in its own symbol table, or given; and an
// input over them that reads names through the same table.
class Stored {
public:
    explicit Stored(const std::function<void(vyk::ChunkOutput&)>& write,
                    vyk::ChunkOutput::Mode mode = vyk::ChunkOutput::kBinary);
    explicit Stored(std::string bytes) : m_bytes(std::move(bytes)) {}

    const std::string& Bytes() const { return m_bytes; }
    // A new input from the first byte.
    vyk::MemResourceInput& Input();

    vyk::SymbolTable symbols;

private:
    std::string m_bytes;
    std::unique_ptr<vyk::MemResourceInput> m_input;
};

// Overwrites the bytes at offset with the value's.
template <typename T>
void Patch(std::string& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A model of one sphere of the kind (a kind bit of CollisionKindBits) and a whole-unit radius at the
// origin: its box is the cube of the radius around the origin.
vyk::CollisionModel* SphereModel(float radius, int32_t kind);

// The bodies the collision tests place and move.
using Body = vyktest::FakeBody;

// Each coordinate within the tolerance of the expected one, the failure labelled with what.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what);

// A collideable that moves at its velocity and angular velocity and keeps what the collision manager tells
// it. onReport, when set, runs after each report is kept.
class RecordingBody final : public vyk::Collideable {
public:
    struct Outcome {
        vyk::Matrix transform;
        Vec3 velocity;
        Vec3 angularVelocity;
        std::vector<vyk::ContactReport> reports;
    };

    RecordingBody() = default;
    explicit RecordingBody(const Vec3& position) { transform.SetTranslation(position); }

    void GetTransform(vyk::Matrix* out, int16_t) override { *out = transform; }
    void GetVelocities(uint32_t, Vec3* velocityOut, Vec3* angularOut, const vyk::Matrix&, float) override
    {
        *velocityOut = velocity;
        *angularOut = angularVelocity;
        if (onVelocities)
            onVelocities();
    }
    void Postmortem(const vyk::PostmortemReport* report) override
    {
        outcomes.push_back({report->transform, report->velocity, report->angularVelocity,
                            {report->reports, report->reports + report->reportCount}});
        if (onReport)
            onReport();
    }
    void DetectorResults(const vyk::ContactReport* reports, int32_t count) override
    {
        detections.emplace_back(reports, reports + count);
        if (onReport)
            onReport();
    }

    Vec3 Position() const
    {
        Vec3 position;
        transform.GetTranslation(&position);
        return position;
    }

    vyk::Matrix transform;
    Vec3 velocity;
    Vec3 angularVelocity;
    std::vector<Outcome> outcomes;
    std::vector<std::vector<vyk::ContactReport>> detections;
    std::function<void()> onVelocities;
    std::function<void()> onReport;
};

// A square wall of side 40 in the plane x = 10, from z = 0 up, facing -x; its triangles carry attribute 0.
Mesh Wall();
// A square floor of side 40 in the plane z = 0 around the origin, facing +z.
Mesh Floor();

// A collision manager with the wall and the floor standing as static collideables of category 0x20, in one
// static group or in the broadphase; the wall's model hangs on joint id 7, index 2, and has a model and a
// primitive attribute.
class CollisionWorld {
public:
    enum Placement { kStaticGroup, kBroadphase };
    // Both placements, for the suites that run every test over each.
    static constexpr Placement kPlacements[] = {kStaticGroup, kBroadphase};

    explicit CollisionWorld(Placement placement);

    vyk::CollisionManager& Manager() { return *m_manager; }
    // A sphere model of the radius and kind, kept for the world's life.
    vyk::CollisionModel* Sphere(float radius, int32_t kind);
    // Registers a dynamic sphere of the radius and kind with the categories 0x20 | 0x2 and the mask 0x20.
    vyk::CollideableData* AddSphere(RecordingBody& body, float radius, int32_t kind = vyk::kCollisionSolid,
                                    uint32_t haltWord = 0);

private:
    // Made first and gone last: the manager goes before the models and collideables it points to.
    SymbolScope m_symbols;
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_spheres;

public:
    std::unique_ptr<vyk::CollisionModel> wallModel;
    std::unique_ptr<vyk::CollisionModel> floorModel;
    Body wall;
    Body floor;

private:
    vyktest::ScopedService<vyk::CollisionManager> m_manager;
};

// Names the placement in the names of parameterised tests and in their messages.
void PrintTo(CollisionWorld::Placement placement, std::ostream* out);

// A flat grid of n x n squares of side 10 in the z = 0 plane, two triangles each, facing +z.
Mesh Grid(int16_t n);

// A closed tetrahedron whose faces wind counter-clockwise seen from outside (or from inside).
Mesh Tetrahedron(bool outward);

} // namespace collisiontest
