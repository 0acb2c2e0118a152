// Writes the game's test region, the cell group "testcrypt", as its level exporter would: a cell group
// source file of four cells, with z up as in the game's world (floors in the x-y plane facing +z, walls and
// heights along z) and every coordinate of its geometry in whole units, as collision keeps them. Its sizes
// are the player's: a unit is about an inch, a creature stands about 72 units tall and steps up at most
// about 8. A yard opens on the nave through a wall with two doorways, the open yard door and the yard
// gate's; at the far end of the nave a stair of 24 steps, each 8
// high and 8 deep, leads down into the crypt. The region runs along +y from the yard to the crypt. The
// level is closed: walls 256 high stand round every floor but where a doorway leads on, higher than a
// jump from the highest floor (the gallery's top) reaches, so that nothing but a doorway leads out of
// a room and the level needs no roof.
//
//   cells      nave (y 0..640), crypt (y 832..1216, 192 units down), stair (y 640..832), yard
//              (y -320..0, and down to the floor of its pit), with a BSP of three splits along y over them. Each portal's normal points into
//              its own cell, the side it is seen from. The portal from the crypt back to the stair has no
//              polygon; the one from the stair into the crypt passes only walks of mask 2.
//   models     the floors of nave, yard and crypt, a wall, the steps, the pit, the wall between yard
//              and nave (with the yard door and the gate's doorway, a portal each), the gate's undrawn
//              planning barrier across its doorway, the yard's walls, the nave's end wall (with the
//              stair's doorway), the stair's side walls and the crypt's walls (with the stair's foot):
//              quads, each covering the texture "crate" once, so
//              that lightmap geometry can be built for them; one white material over it, through which
//              they draw, from the side they face. The surfaces the lights reach (floors, walls, the pit,
//              the gallery) are drawn in tiles of at most 64 units, so that their vertex lighting shows
//              each light's pool and fall-off; their collision data keeps each face whole.
//              The yard's floor leaves a hole 128 units square in its far east corner (x 96..224, y
//              -288..-160) over a pit 512 deep, whose walls and floor are one model with the attribute
//              "FallToDeath": it stops nothing, and a creature that meets it has fallen to its death.
//              Against the nave's west wall stands a gallery 128 high (x -192..-128, y 416..608), with a
//              ladder on its east face (at y 576, its model's attribute "Ladder").
//   terrains   the floors, the nave's two walls (one name, so the second becomes "nave_wall|5"), the steps,
//              which both the nave and the stair list, the pit, the gallery and its ladder, which the nave
//              lists, the wall between yard and nave, which both list, the yard's walls, the nave's end
//              wall, which the stair lists too, the stair's walls, the crypt's walls, which the stair lists
//              too, the gate's barrier, which the nave lists, and the box creature as an external model
//              (the barrier, which is not drawn, and the idol last: a lightmap file's reader stops at a
//              terrain it cannot light).
//   lights     a torch in the nave (omni), a lamp over the crypt's altar (spot) and the moonlight over the
//              yard (directed), each with its terrains.
//   markers    "Crypt_Door", carrying the door's swing about z (a reel of the group), and "box_guard", of
//              type "boxcreature", standing upright in the nave and turned about z only, which the region
//              turns into an actor; an origin marker; the spline "procession" down the nave; one camera,
//              in the nave by the yard door looking down the nave, where the game's free-fly camera starts.
//   attributes the group's "ambient"; fog and an ambient colour of its own in the crypt; background colour
//              and far clip in the yard.
//
//
// Beside it go the region's static lighting files, lit by its own lights over the group's ambient colour:
//   testcrypt.lit  the light settings: vertex lighting, read from file.
//   testcrypt.vtl  the vertex colours, one record per terrain in the group's order, under the terrain's
//                  name as the load gives it; the idol, whose model the group does not hold, is unlit.
//   testcrypt.slm  an 8 x 8 lightmap of 32-bit pixels per terrain (the idol again unlit): a model laid as
//                  one face is sampled across its corners, the others take the mean of their vertex colours.
//
//   cellgroupgen <repository folder>           writes the files to <folder>/data/resources/levels/testcrypt/,
//                                              where the game finds the cell group "testcrypt", and the
//                                              HUD's cell group "ui/hud" to .../levels/ui/hud.chn, and the
//                                              save menus' "ui/OptionScreen_01" to
//                                              .../levels/ui/optionscreen_01.chn
//   cellgroupgen --check <repository folder>   fails when a committed file differs from what it writes

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykRender/texture/Pixmap.h"
#include "vykScene/collision/CollisionData.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellGroupData.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using vyk::Box;
using vyk::RefCountPtr;
using vyk::Symbol;
using vyk::Vec3;
using vyk::Vec4;

constexpr float kQuarterTurn = 1.5707964f;
constexpr int32_t kDoorFrames = 31;
const char* const kFolder = "/data/resources/levels/testcrypt/testcrypt";
const char* const kHudFile = "/data/resources/levels/ui/hud.chn";
const char* const kOptionScreenFile = "/data/resources/levels/ui/optionscreen_01.chn";
constexpr uint16_t kLightmapSide = 8;

// Cells, in the order of the group's cell array, which the BSP's leaves name.
enum CellIndex : int16_t { kNave, kCrypt, kStair, kYard };
// Models, in the order of the group's model array.
// Each wall has a model of its own: lightmap geometry is built per model, so terrains that shared one
// would share one lightmap layout.
enum ModelIndex : int32_t { kNaveFloor, kYardFloor, kCryptFloor, kWall, kSteps, kSecondWall, kPit, kGallery, kLadder,
                            kPartition, kGateBarrier, kYardWalls, kNaveEnd, kStairWalls, kCryptWalls };
// Terrains, in the order of the group's terrain records.
enum TerrainIndex : int32_t { kNaveFloorTerrain, kWestWall, kEastWall, kYardFloorTerrain, kStepsTerrain,
                              kCryptFloorTerrain, kPitTerrain, kGalleryTerrain, kLadderTerrain, kPartitionTerrain,
                              kYardWallsTerrain, kNaveEndTerrain, kStairWallsTerrain, kCryptWallsTerrain,
                              kGateBarrierTerrain, kIdol };

Symbol Name(const char* text)
{
    return Symbol::FromText(text);
}

// The longest side of a tile of a lit surface: vertex lighting samples the lights at the vertices only, so
// a surface lit by a light nearer than its size is laid as tiles, which the vertex colours follow across
// it (a single quad under the nave's torch would take only the ambient light of its far corners).
constexpr float kLitTile = 64;

// The material entry's flag that has the device draw a triangle only from the side it faces.
constexpr int32_t kCullsBackFaces = 0x4000;

// Triangles over vertices, each wound counter-clockwise seen from the side it faces, and the faces they
// were laid as (a tiled face is one face of many quads).
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<vyk::TexCoord> texCoords;
    std::vector<uint16_t> triangles;
    std::vector<std::array<Vec3, 4>> faces;

    // The quad a, b, c, d (in order around it), as two triangles, its corners at the texture's corners.
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
    {
        faces.push_back({a, b, c, d});
        Triangles(a, b, c, d);
    }

    // The rectangle a, b, c, d as tiles of at most kLitTile a side, in whole units, each tile covering the
    // texture once.
    void Tiled(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
    {
        faces.push_back({a, b, c, d});
        const Vec3 across = b - a;
        const Vec3 up = d - a;
        const int columns = Tiles(across.Length());
        const int rows = Tiles(up.Length());
        const auto at = [&](int column, int row) {
            const Vec3 offset = across * (float(column) / float(columns)) + up * (float(row) / float(rows));
            return Vec3{std::round(a.x + offset.x), std::round(a.y + offset.y), std::round(a.z + offset.z)};
        };
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                Triangles(at(column, row), at(column + 1, row), at(column + 1, row + 1), at(column, row + 1));
    }

    // A wall standing on the floor's line from one point to another (their z is not read), from the
    // height bottom up to top, in tiles: it faces the right of the line, seen from above, so that a room
    // walled round clockwise is walled from within.
    void Upright(const Vec3& from, const Vec3& to, float bottom, float top)
    {
        Tiled({from.x, from.y, bottom}, {to.x, to.y, bottom}, {to.x, to.y, top}, {from.x, from.y, top});
    }

private:
    void Triangles(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
    {
        const uint16_t first = uint16_t(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        texCoords.insert(texCoords.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        for (int corner : {0, 1, 2, 0, 2, 3})
            triangles.push_back(uint16_t(first + corner));
    }

    // The fewest tiles of at most kLitTile that divide the whole length into whole units.
    static int Tiles(float length)
    {
        const int whole = int(std::lround(length));
        int count = std::max(1, int(std::ceil(float(whole) / kLitTile)));
        while (whole % count != 0)
            ++count;
        return count;
    }
};

// A floor of half sizes x and y around the origin, in the x-y plane, facing up (+z), in tiles.
Mesh Floor(float x, float y)
{
    Mesh mesh;
    mesh.Tiled({-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0});
    return mesh;
}

// The yard's floor, 512 by 320 around the origin and facing up, around the pit's hole.
constexpr float kPitHalf = 64;
constexpr float kPitDepth = 512;
const Vec3 kPitCentre{160, -224, 0};
const Vec3 kYardCentre{0, -160, 0};

Mesh YardFloor()
{
    // The hole in the floor's own frame.
    const float x0 = kPitCentre.x - kYardCentre.x - kPitHalf;
    const float x1 = kPitCentre.x - kYardCentre.x + kPitHalf;
    const float y0 = kPitCentre.y - kYardCentre.y - kPitHalf;
    const float y1 = kPitCentre.y - kYardCentre.y + kPitHalf;
    Mesh mesh;
    mesh.Tiled({-256, -160, 0}, {256, -160, 0}, {256, y0, 0}, {-256, y0, 0});
    mesh.Tiled({-256, y1, 0}, {256, y1, 0}, {256, 160, 0}, {-256, 160, 0});
    mesh.Tiled({-256, y0, 0}, {x0, y0, 0}, {x0, y1, 0}, {-256, y1, 0});
    mesh.Tiled({x1, y0, 0}, {256, y0, 0}, {256, y1, 0}, {x1, y1, 0});
    return mesh;
}

// The pit under the hole, around its own centre: four walls facing in and the floor kPitDepth down.
Mesh Pit()
{
    const float h = kPitHalf;
    const float d = -kPitDepth;
    Mesh mesh;
    mesh.Tiled({h, -h, d}, {-h, -h, d}, {-h, -h, 0}, {h, -h, 0});
    mesh.Tiled({-h, h, d}, {h, h, d}, {h, h, 0}, {-h, h, 0});
    mesh.Tiled({-h, -h, d}, {-h, h, d}, {-h, h, 0}, {-h, -h, 0});
    mesh.Tiled({h, h, d}, {h, -h, d}, {h, -h, 0}, {h, h, 0});
    mesh.Tiled({-h, -h, d}, {h, -h, d}, {h, h, d}, {-h, h, d});
    return mesh;
}

// How high every wall stands over the floor at its foot.
constexpr float kWallHeight = 256;

// A wall 640 units long along x and kWallHeight high along z, facing -y, in tiles; the texture's v runs up.
Mesh Wall()
{
    Mesh mesh;
    mesh.Tiled({-320, 0, 0}, {320, 0, 0}, {320, 0, kWallHeight}, {-320, 0, kWallHeight});
    return mesh;
}

// The wall between the yard and the nave, along x at y 0 across the nave's width and 256 high, seen from
// both sides: each piece is a quad facing the nave (+y) and one facing the yard (-y). It has two doorways
// 128 high with a lintel over each: the yard door in the middle (x -64..64), which stands open, and east of
// it the gate's doorway (x 100..188), which the yard gate's leaf closes, hinged at its east jamb.
constexpr float kDoorwayHeight = 128;
constexpr float kGateDoorwayWest = 100;
constexpr float kGateDoorwayEast = 188;

Mesh Partition()
{
    const float top = kWallHeight;
    const float h = kDoorwayHeight;
    Mesh mesh;
    const auto piece = [&](float x0, float x1, float z0, float z1) {
        mesh.Tiled({x1, 0, z0}, {x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1});
        mesh.Tiled({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1});
    };
    piece(-192, -64, 0, top);
    piece(-64, 64, h, top);
    piece(64, kGateDoorwayWest, 0, top);
    piece(kGateDoorwayWest, kGateDoorwayEast, h, top);
    piece(kGateDoorwayEast, 192, 0, top);
    return mesh;
}

// The gate's barrier: the gate's doorway, as a quad of each side, which the planner's walks cannot cross,
// so that its routes pass the closed gate by the gate's own leg. Its model is not drawn, and creatures,
// the camera, sight and light pass through it.
Mesh GateBarrier()
{
    Mesh mesh;
    mesh.Quad({kGateDoorwayEast, 0, 0}, {kGateDoorwayWest, 0, 0}, {kGateDoorwayWest, 0, kDoorwayHeight},
              {kGateDoorwayEast, 0, kDoorwayHeight});
    mesh.Quad({kGateDoorwayWest, 0, 0}, {kGateDoorwayEast, 0, 0}, {kGateDoorwayEast, 0, kDoorwayHeight},
              {kGateDoorwayWest, 0, kDoorwayHeight});
    return mesh;
}

// The gallery: a block against the nave's west wall, 64 wide (x), 192 long (y) and 128 high, around its
// own centre on the floor. Its east face, along the nave, carries the ladder near its north end and is
// long enough south of it to press against, up to the corner with the south face; the south face is plain,
// to be caught from a jump. The west face stands against the wall and is left out.
constexpr float kGalleryHalfX = 32;
constexpr float kGalleryHalfY = 96;
constexpr float kGalleryHeight = 128;
const Vec3 kGalleryCentre{-160, 512, 0};

Mesh Gallery()
{
    const float x = kGalleryHalfX;
    const float y = kGalleryHalfY;
    const float h = kGalleryHeight;
    Mesh mesh;
    mesh.Tiled({-x, -y, h}, {x, -y, h}, {x, y, h}, {-x, y, h});
    mesh.Tiled({x, -y, 0}, {x, y, 0}, {x, y, h}, {x, -y, h});
    mesh.Tiled({x, y, 0}, {-x, y, 0}, {-x, y, h}, {x, y, h});
    mesh.Tiled({-x, -y, 0}, {x, -y, 0}, {x, -y, h}, {-x, -y, h});
    return mesh;
}

// The ladder: a board 32 wide and as high as the gallery, standing 4 units out from the face it leans on,
// its origin on the floor at that face and its x axis out into the room; its model's attribute "Ladder"
// makes it a ladder to the player.
const Vec3 kLadderFoot{-128, 576, 0};

Mesh Ladder()
{
    const float h = kGalleryHeight;
    Mesh mesh;
    mesh.Quad({4, -16, 0}, {4, 16, 0}, {4, 16, h}, {4, -16, h});
    mesh.Quad({0, -16, h}, {4, -16, h}, {4, 16, h}, {0, 16, h});
    return mesh;
}

// The stair's steps: each kStepRise down and kStepRise deep, 128 wide, from z 0 at y 640 to z -192 at
// y 832; each step's riser faces the way down (+y), where it is seen from, and its tread faces up. A rise
// of 8 is as high as a creature steps up.
constexpr int kStepRise = 8;
constexpr int kStepCount = 192 / kStepRise;

Mesh Steps()
{
    Mesh mesh;
    for (int step = 0; step < kStepCount; ++step) {
        const float top = float(-step * kStepRise);
        const float bottom = top - float(kStepRise);
        const float y = float(640 + step * kStepRise);
        const float next = y + float(kStepRise);
        mesh.Quad({64, y, bottom}, {-64, y, bottom}, {-64, y, top}, {64, y, top});
        mesh.Quad({-64, y, bottom}, {64, y, bottom}, {64, next, bottom}, {-64, next, bottom});
    }
    return mesh;
}

// The height of the crypt's floor, at the stair's foot.
constexpr float kCryptFloorHeight = -192;

// The walls that close the rooms, in the world's frame, each a model of its own. The yard's: its south,
// west and east sides and the two ends of its north side that the wall to the nave, as wide as the nave,
// leaves open.
Mesh YardWalls()
{
    const float top = kWallHeight;
    Mesh mesh;
    mesh.Upright({256, -320, 0}, {-256, -320, 0}, 0, top);
    mesh.Upright({-256, -320, 0}, {-256, 0, 0}, 0, top);
    mesh.Upright({-256, 0, 0}, {-192, 0, 0}, 0, top);
    mesh.Upright({192, 0, 0}, {256, 0, 0}, 0, top);
    mesh.Upright({256, 0, 0}, {256, -320, 0}, 0, top);
    return mesh;
}

// The nave's end wall at y 640, facing down the nave, with the stair's doorway (x -64..64, as high as the
// yard's doorways) under a lintel that the stair sees from behind too.
Mesh NaveEnd()
{
    const float top = kWallHeight;
    Mesh mesh;
    mesh.Upright({-192, 640, 0}, {-64, 640, 0}, 0, top);
    mesh.Upright({64, 640, 0}, {192, 640, 0}, 0, top);
    mesh.Upright({-64, 640, 0}, {64, 640, 0}, kDoorwayHeight, top);
    mesh.Upright({64, 640, 0}, {-64, 640, 0}, kDoorwayHeight, top);
    return mesh;
}

// The stair's two sides, facing in, from the crypt's floor up to the nave's walls' top.
Mesh StairWalls()
{
    Mesh mesh;
    mesh.Upright({-64, 640, 0}, {-64, 832, 0}, kCryptFloorHeight, kWallHeight);
    mesh.Upright({64, 832, 0}, {64, 640, 0}, kCryptFloorHeight, kWallHeight);
    return mesh;
}

// The crypt's four walls, facing in; the north one, at the stair's foot, leaves the stair's doorway open
// under a lintel that the stair sees from behind too.
Mesh CryptWalls()
{
    const float bottom = kCryptFloorHeight;
    const float top = kCryptFloorHeight + kWallHeight;
    const float lintel = kCryptFloorHeight + kDoorwayHeight;
    Mesh mesh;
    mesh.Upright({-64, 832, 0}, {-192, 832, 0}, bottom, top);
    mesh.Upright({-192, 832, 0}, {-192, 1216, 0}, bottom, top);
    mesh.Upright({-192, 1216, 0}, {192, 1216, 0}, bottom, top);
    mesh.Upright({192, 1216, 0}, {192, 832, 0}, bottom, top);
    mesh.Upright({192, 832, 0}, {64, 832, 0}, bottom, top);
    mesh.Upright({64, 832, 0}, {-64, 832, 0}, lintel, top);
    mesh.Upright({-64, 832, 0}, {64, 832, 0}, lintel, top);
    return mesh;
}

// The texture the models name: only its name is written; the game reads the image.
class TextureName final : public vyk::Pixmap {
public:
    explicit TextureName(const char* name = "crate") { SetName(Name(name)); }
    bool UsesAlpha() const override { return false; }
    bool IsTranslucent() const override { return false; }
    int32_t GetWidth() const override { return 0; }
    int32_t GetHeight() const override { return 0; }
    int32_t GetMemorySize() const override { return 0; }
    int32_t GetBitsPerPixel() const override { return 0; }
};

// Render data of the mesh: positions, one face normal per vertex, texture coordinates, the texture, its
// material and one group of its triangles. The cell outlines have neither texture nor coordinates.
// A textured model's material is its colour under light; an unlit one shows the colour whatever the light,
// with the colour in force from the start as a self-light and no diffuse or ambient part.
RefCountPtr<vyk::RenderModelData> RenderData(const Mesh& mesh, bool textured = true,
                                             std::initializer_list<const char*> frames = {"crate"},
                                             const Vec4& colour = vyk::ColorWhite, bool unlit = false)
{
    using Slot = vyk::RenderModelElementIndex;
    RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    auto* normals = new vyk::RME_Vectors;
    for (const Vec3& vertex : mesh.vertices)
        positions->records.Add(vertex);
    normals->records.AddEach(int32_t(mesh.vertices.size()), [](int32_t) { return Vec3{}; });
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
        const Vec3& a = mesh.vertices[mesh.triangles[t]];
        const Vec3 normal = (mesh.vertices[mesh.triangles[t + 1]] - a).Cross(mesh.vertices[mesh.triangles[t + 2]] - a);
        for (size_t corner = 0; corner < 3; ++corner)
            normals->records[mesh.triangles[t + corner]] = normal.Normalized();
    }
    auto* prims = new vyk::RME_primgroups;
    vyk::PrimGroup group;
    group.NTris = uint16_t(mesh.triangles.size() / 3);
    for (uint16_t index : mesh.triangles)
        group.indices.Add(index);
    prims->records.Add(std::move(group));
    data->SetElementMarked(Slot::position, positions);
    data->SetElementMarked(Slot::normals, normals);
    data->SetElementMarked(Slot::prims, prims);
    if (textured) {
        auto* texCoords = new vyk::RME_texcoords;
        for (const vyk::TexCoord& uv : mesh.texCoords)
            texCoords->records.Add(uv);
        auto* textures = new vyk::RME_pixmaps;
        vyk::PixmapEntry texture;
        for (const char* frame : frames)
            texture.frames.Add(RefCountPtr<vyk::Pixmap>(new TextureName(frame)));
        textures->records.Add(std::move(texture));
        data->SetElementMarked(Slot::uvs0, texCoords);
        data->SetElementMarked(Slot::texture0, textures);
        // One material of one layer over the texture, white under light as the crate's own model is: the
        // device draws a model's triangles only through its material entries. A lit model's faces are
        // drawn from the side they face only: the wall between yard and nave has a face each way in one
        // plane, and a camera outside a wall sees through its back.
        auto* entries = new vyk::RME_material_controls;
        entries->records.Add(vyk::MaterialControl{1, unlit ? 0 : kCullsBackFaces, 1});
        auto* controls = new vyk::RME_matlyr_controls;
        vyk::MatLyrControls control;
        if (unlit)
            control.flags = vyk::MatLyrControls::kColorInForce;
        controls->records.Add(control);
        auto* colors = new vyk::RME_matlyr_colors;
        vyk::MatLyrColor white;
        const Vec4 none{0.0f, 0.0f, 0.0f, colour.w};
        white.colors[vyk::MatLyrColor::IndexOfKind(1)] = unlit ? none : colour;
        white.colors[vyk::MatLyrColor::IndexOfKind(2)] = unlit ? none : colour;
        if (unlit)
            white.colors[vyk::MatLyrColor::IndexOfKind(8)] = colour;
        colors->records.Add(white);
        data->SetElementMarked(Slot::mtlctrl, entries);
        data->SetElementMarked(Slot::mlyrctrl0, controls);
        data->SetElementMarked(Slot::mlyrcolr0, colors);
    }
    return data;
}

// A group model of the mesh, which collides with the same triangles it draws.
RefCountPtr<vyk::EditModel> Model(const Mesh& mesh)
{
    RefCountPtr<vyk::EditModel> model = new vyk::EditModel;
    model->renderData = RenderData(mesh);
    // Collision takes each face whole, as two triangles: the tiles are for the lighting only, and a floor
    // cut into tiles would give the walkers seams to catch on and more triangles to test.
    auto* collision = new vyk::CollisionData;
    int32_t triangle = 0;
    for (const std::array<Vec3, 4>& face : mesh.faces) {
        const int16_t first = int16_t(collision->Vertices().Count());
        for (const Vec3& corner : face)
            collision->Vertices().Add(corner);
        for (const int16_t corner : {1, 2})
            collision->AddTriangle(first, int16_t(first + corner), int16_t(first + corner + 1), -1, 0, triangle++);
    }
    model->collisionData.reset(collision);
    return model;
}

// The door's swing: a quarter turn about z over one second, the door's hinge at the root; exported
// uncompressed, in degrees, as the import repacks it.
RefCountPtr<vyk::AnimReelChunk> DoorSwing()
{
    RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
    chunk->nFrames = kDoorFrames;
    chunk->labels[Name("door_open")] = 1.0f;
    const uint8_t rotation = vyk::AnimReel::kRotationField;
    const struct {
        uint8_t field;
        uint8_t type;
        float start;
        float end;
    } tracks[] = {{rotation, 0, 0, 0}, {rotation, 1, 0, 0}, {rotation, 2, 0, 90}};
    for (const auto& track : tracks) {
        vyk::AnimChannelChunk channel;
        channel.deltaTime = 1.0f / 30.0f;
        channel.sampleCount = kDoorFrames;
        channel.data = vyk::Array<uint8_t>(kDoorFrames * 4, 0, vyk::AllocKind::AnimReel);
        for (int frame = 0; frame < kDoorFrames; ++frame) {
            const float phase = float(frame) / float(kDoorFrames - 1);
            const float sample = track.start + (track.end - track.start) * phase;
            std::memcpy(channel.data.begin() + frame * 4, &sample, 4);
        }
        chunk->channels.Add(std::move(channel));
        chunk->associations.Add({0, track.field, track.type, 0});
    }
    return chunk;
}

vyk::EditTerrain Terrain(const char* name, int32_t model, const Vec3& position, const Vec3& rotation = {})
{
    vyk::EditTerrain terrain;
    terrain.name = Name(name);
    terrain.modelIndex = model;
    terrain.position = position;
    terrain.rotation = rotation;
    return terrain;
}

vyk::OutLight Light(const char* name, uint8_t kind, const Vec3& position, const Vec4& color,
                    std::initializer_list<int32_t> terrains)
{
    vyk::OutLight light;
    light.name = vyk::String::FromText(name);
    light.kind = kind;
    light.position = position;
    light.color = color;
    light.level = 1;
    light.staticLighting = true;
    for (int32_t terrain : terrains)
        light.terrainIndices.Add(terrain);
    return light;
}

vyk::EditPortal2 Portal(const char* name, const char* adjacent, std::initializer_list<Vec3> polygon,
                        const Vec3& normal, uint32_t passMask = vyk::CellPortal::kAllPasses)
{
    vyk::EditPortal2 portal;
    portal.name = Name(name);
    portal.adjacentCell = Name(adjacent);
    for (const Vec3& vertex : polygon)
        portal.polygon.Add(vertex);
    portal.normal = normal;
    portal.passMask = passMask;
    return portal;
}

// The outline of a cell's bounds: the box's twelve triangles.
RefCountPtr<vyk::RenderModelData> Outline(const Box& box)
{
    const Vec3& a = box.min;
    const Vec3& b = box.max;
    Mesh mesh;
    mesh.Quad({a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z});
    mesh.Quad({a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z});
    mesh.Quad({a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z});
    mesh.Quad({a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z});
    mesh.Quad({a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}, {a.x, b.y, a.z});
    mesh.Quad({b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z});
    return RenderData(mesh, false);
}

vyk::EditCell Cell(const char* name, const Box& bounds, std::initializer_list<int32_t> terrains)
{
    vyk::EditCell cell;
    cell.name = Name(name);
    cell.boundsEmpty = false;
    cell.bounds = bounds;
    for (int32_t terrain : terrains)
        cell.terrainIndices.Add(terrain);
    cell.debugModel = Outline(bounds);
    return cell;
}

void AddCells(vyk::CellGroupData& data)
{
    vyk::EditCell nave =
        Cell("nave", Box{{-192, 0, 0}, {192, 640, kWallHeight}},
             {kNaveFloorTerrain, kWestWall, kEastWall, kStepsTerrain, kGalleryTerrain, kLadderTerrain,
              kPartitionTerrain, kGateBarrierTerrain, kNaveEndTerrain});
    nave.portals.Add(
        Portal("yard_door", "yard", {{-64, 0, 0}, {-64, 0, 128}, {64, 0, 128}, {64, 0, 0}}, {0, 1, 0}));
    nave.portals.Add(Portal("yard_gate_door", "yard",
                            {{kGateDoorwayWest, 0, 0}, {kGateDoorwayWest, 0, kDoorwayHeight},
                             {kGateDoorwayEast, 0, kDoorwayHeight}, {kGateDoorwayEast, 0, 0}},
                            {0, 1, 0}));
    nave.portals.Add(
        Portal("stair_top", "stair", {{-64, 640, 0}, {64, 640, 0}, {64, 640, 128}, {-64, 640, 128}}, {0, -1, 0}));

    vyk::EditCell crypt =
        Cell("crypt", Box{{-192, 832, kCryptFloorHeight}, {192, 1216, kCryptFloorHeight + kWallHeight}},
             {kCryptFloorTerrain, kCryptWallsTerrain, kIdol});
    crypt.portals.Add(Portal("stair_foot", "stair", {}, {0, -1, 0}));
    crypt.attributes.SetBool(Name("FogEnable"), true);
    crypt.attributes.SetColor(Name("FogColor"), Vec4{0.2f, 0.25f, 0.3f, 1});
    crypt.attributes.SetFloat(Name("FogNear"), 128);
    crypt.attributes.SetFloat(Name("FogFar"), 960);
    crypt.attributes.SetBool(Name("AmbientEnable"), true);
    crypt.attributes.SetColor(Name("AmbientColor"), Vec4{0.1f, 0.1f, 0.15f, 1});

    vyk::EditCell stair = Cell("stair", Box{{-64, 640, kCryptFloorHeight}, {64, 832, kWallHeight}},
                               {kStepsTerrain, kNaveEndTerrain, kStairWallsTerrain, kCryptWallsTerrain});
    stair.portals.Add(
        Portal("nave_end", "nave", {{-64, 640, 0}, {-64, 640, 128}, {64, 640, 128}, {64, 640, 0}}, {0, 1, 0}));
    stair.portals.Add(Portal("crypt_door", "crypt",
                             {{-64, 832, -192}, {64, 832, -192}, {64, 832, -64}, {-64, 832, -64}}, {0, -1, 0}, 2));

    vyk::EditCell yard =
        Cell("yard", Box{{-256, -320, -kPitDepth}, {256, 0, 320}},
             {kYardFloorTerrain, kPitTerrain, kPartitionTerrain, kYardWallsTerrain});
    yard.portals.Add(
        Portal("nave_door", "nave", {{-64, 0, 0}, {64, 0, 0}, {64, 0, 128}, {-64, 0, 128}}, {0, -1, 0}));
    yard.portals.Add(Portal("nave_gate_door", "nave",
                            {{kGateDoorwayWest, 0, 0}, {kGateDoorwayEast, 0, 0},
                             {kGateDoorwayEast, 0, kDoorwayHeight}, {kGateDoorwayWest, 0, kDoorwayHeight}},
                            {0, -1, 0}));
    yard.attributes.SetBool(Name("BackgroundEnable"), true);
    yard.attributes.SetColor(Name("BackgroundColor"), Vec4{0.05f, 0.05f, 0.15f, 1});
    yard.attributes.SetBool(Name("ClipEnable"), true);
    yard.attributes.SetFloat(Name("ClipFar"), 12800);

    data.cells.Add(std::move(nave));
    data.cells.Add(std::move(crypt));
    data.cells.Add(std::move(stair));
    data.cells.Add(std::move(yard));
}

// Splits along y at 640, then at 832 and at 0: crypt and stair beyond 640, nave and yard before it.
RefCountPtr<vyk::CellBSP> Tree()
{
    using vyk::CellBSPLeaf;
    using vyk::CellBSPNonLeaf;
    const Vec3 y{0, 1, 0};
    auto* far = new CellBSPNonLeaf(y, 832, new CellBSPLeaf(kCrypt), new CellBSPLeaf(kStair));
    auto* near = new CellBSPNonLeaf(y, 0, new CellBSPLeaf(kNave), new CellBSPLeaf(kYard));
    return new vyk::CellBSP(new CellBSPNonLeaf(y, 640, far, near));
}

// The group's models' meshes, in the order of its model array.
std::vector<Mesh> Meshes()
{
    return {Floor(192, 320), YardFloor(), Floor(192, 192), Wall(), Steps(), Wall(), Pit(), Gallery(), Ladder(),
            Partition(), GateBarrier(), YardWalls(), NaveEnd(), StairWalls(), CryptWalls()};
}

void Fill(vyk::CellGroupData& data)
{
    for (const Mesh& mesh : Meshes())
        data.models.Add(Model(mesh));
    // The model's attributes are its collision's too, once it is read.
    data.models[kPit]->attributes.SetBool(Name("FallToDeath"), true);
    data.models[kLadder]->attributes.SetBool(Name("Ladder"), true);
    for (const char* word : {"PlanningBarrier", "ParticleBarrier", "NoDraw", "NoCameraCollide",
                             "TransparentToLineOfSight", "TransparentToLight"})
        data.models[kGateBarrier]->attributes.SetBool(Name(word), true);
    data.reels.Add(DoorSwing());

    // The walls turned about z so that each faces into the nave: the west one +x, the east one -x.
    data.terrains.Add(Terrain("nave_floor", kNaveFloor, {0, 320, 0}));
    data.terrains.Add(Terrain("nave_wall", kWall, {-192, 320, 0}, {0, 0, kQuarterTurn}));
    data.terrains.Add(Terrain("nave_wall", kSecondWall, {192, 320, 0}, {0, 0, -kQuarterTurn}));
    data.terrains.Add(Terrain("yard_floor", kYardFloor, kYardCentre));
    data.terrains.Add(Terrain("stair_steps", kSteps, {0, 0, 0}));
    data.terrains.Add(Terrain("crypt_floor", kCryptFloor, {0, 1024, -192}));
    data.terrains.Add(Terrain("yard_pit", kPit, kPitCentre));
    data.terrains.Add(Terrain("gallery", kGallery, kGalleryCentre));
    data.terrains.Add(Terrain("gallery_ladder", kLadder, kLadderFoot));
    data.terrains.Add(Terrain("yard_wall", kPartition, {0, 0, 0}));
    data.terrains.Add(Terrain("yard_walls", kYardWalls, {0, 0, 0}));
    data.terrains.Add(Terrain("nave_end_wall", kNaveEnd, {0, 0, 0}));
    data.terrains.Add(Terrain("stair_walls", kStairWalls, {0, 0, 0}));
    data.terrains.Add(Terrain("crypt_walls", kCryptWalls, {0, 0, 0}));
    data.terrains.Add(Terrain("yard_gate_barrier", kGateBarrier, {0, 0, 0}));
    vyk::EditTerrain idol = Terrain("idol", -1, {0, 1152, -192}, {0, 0, 2 * kQuarterTurn});
    idol.externalModel = Name("boxcreature");
    data.terrains.Add(std::move(idol));

    // The camera's transform looks along its -z with its y up: a quarter turn about x looks along +y, less
    // 0.15 tilts it down to the nave's floor.
    vyk::OutCamera camera;
    camera.id = 1;
    camera.position = {0, 32, 96};
    camera.rotation = {kQuarterTurn - 0.15f, 0, 0};
    camera.fieldOfView = 1.0f;
    camera.nearDistance = 16;
    camera.farDistance = 6400;
    data.cameras.Add(camera);

    vyk::OutLight torch = Light("nave_torch", vyk::OutLight::kOmni, {0, 320, 160}, Vec4{1, 0.7f, 0.4f, 1},
                                {kNaveFloorTerrain, kWestWall, kEastWall, kPartitionTerrain, kGalleryTerrain,
                                 kLadderTerrain, kNaveEndTerrain});
    torch.farFadeEnabled = true;
    torch.farFadeStart = 128;
    torch.farFadeEnd = 448;
    torch.terrainFlag1 = true;
    data.lights.Add(std::move(torch));
    // Unturned, a light points down -z: the lamp shines straight down on the altar.
    vyk::OutLight lamp = Light("crypt_lamp", vyk::OutLight::kSpot, {0, 1024, -32}, Vec4{0.6f, 0.6f, 1, 1},
                               {kCryptFloorTerrain, kIdol});
    lamp.innerAngle = 20;
    lamp.outerAngle = 40;
    lamp.farFadeEnabled = true;
    lamp.farFadeStart = 160;
    lamp.farFadeEnd = 288;
    lamp.nearFadeEnabled = true;
    lamp.nearFadeEnd = 32;
    data.lights.Add(std::move(lamp));
    vyk::OutLight moon = Light("moonlight", vyk::OutLight::kDirected, {}, Vec4{0.3f, 0.35f, 0.5f, 1},
                               {kYardFloorTerrain, kPitTerrain, kPartitionTerrain, kYardWallsTerrain});
    // Down and a little towards -x and -y, as the moon stands high over the yard.
    moon.rotation = {-0.5f, 0.3f, 0};
    moon.terrainFlag3 = true;
    data.lights.Add(std::move(moon));

    vyk::EditMarker door;
    door.reelIndex = 0;
    door.name = Name("Crypt_Door");
    door.position = {-64, 832, -192};
    data.markers.Add(door);
    vyk::EditMarker guard;
    guard.name = Name("box_guard");
    guard.label = Name("boxcreature");
    guard.position = {0, 256, 0};
    guard.rotation = {0, 0, 2 * kQuarterTurn};
    data.markers.Add(guard);

    vyk::EditOriginMarker origin;
    origin.name = Name("testcrypt_origin");
    origin.vector = {0, 1, 0};
    data.originMarkers.Add(origin);

    vyk::OutSpline procession;
    procession.name = Name("procession");
    const Vec3 points[] = {{0, -256, 0}, {0, 128, 0}, {64, 384, 0}, {0, 608, 0}};
    for (size_t i = 0; i < std::size(points); ++i) {
        const Vec3 before = points[i > 0 ? i - 1 : i];
        const Vec3 after = points[i + 1 < std::size(points) ? i + 1 : i];
        procession.pointValues.Add(uint32_t(i));
        procession.points.Add(points[i]);
        procession.inHandles.Add(points[i] + (before - points[i]) * (1.0f / 3.0f));
        procession.outHandles.Add(points[i] + (after - points[i]) * (1.0f / 3.0f));
    }
    data.splines.Add(std::move(procession));

    AddCells(data);
    data.attributes.SetColor(Name("ambient"), Vec4{0.2f, 0.2f, 0.25f, 1});
    data.bsp = Tree();
}

std::string TestCrypt()
{
    vyk::CellGroupData data;
    Fill(data);
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 1 << 16, vyk::AllocKind::Cell);
    data.WriteFile(file);
    const vyk::DataBuffer written = file.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

// Little-endian bytes, as the lighting files store them.
struct Bytes {
    Bytes& U8(uint8_t v)
    {
        text.push_back(char(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& F(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Bytes& Name(const std::string& name)
    {
        U32(uint32_t(name.size()));
        text += name;
        return *this;
    }

    std::string text;
};

// 1 up to start, falling to 0 at end.
float Fade(float distance, float start, float end)
{
    if (distance <= start)
        return 1;
    return distance >= end ? 0 : (end - distance) / (end - start);
}

// The light's axis: the row of its rotation the loaded light turns away from.
Vec3 Axis(const Vec3& rotation)
{
    vyk::Matrix matrix;
    matrix.SetEuler(rotation);
    return matrix.kind == vyk::Matrix::kIdentity ? Vec3{0, 0, -1}
                                                 : Vec3{-matrix.m[2][0], -matrix.m[2][1], -matrix.m[2][2]};
}

// What the light gives a point of the terrain with the normal (both in the world): the lambert term, the
// fades with distance and the spot's cone.
float Reach(const vyk::OutLight& light, const Vec3& point, const Vec3& normal)
{
    if (light.kind == vyk::OutLight::kDirected)
        return std::max(0.0f, normal.Dot(Axis(light.rotation) * -1.0f));
    const Vec3 toLight = light.position - point;
    const float distance = toLight.Length();
    if (distance <= 0)
        return 1;
    const Vec3 direction = toLight * (1.0f / distance);
    float reach = std::max(0.0f, normal.Dot(direction));
    if (light.farFadeEnabled)
        reach *= Fade(distance, light.farFadeStart, light.farFadeEnd);
    if (light.kind == vyk::OutLight::kSpot) {
        const float cosine = std::clamp(Axis(light.rotation).Dot(direction * -1.0f), -1.0f, 1.0f);
        const float degrees = std::acos(cosine) * 57.29578f;
        reach *= Fade(degrees, light.innerAngle, light.outerAngle);
    }
    return reach;
}

// The terrain's colour at a point of its model: the ambient colour and the lights that list the terrain.
Vec4 Lit(const vyk::CellGroupData& data, int32_t terrain, const Vec3& point, const Vec3& normal)
{
    const vyk::EditTerrain& placed = data.terrains[terrain];
    vyk::Matrix world;
    world.SetEulerTranslation(placed.rotation, placed.position);
    vyk::Matrix turn;
    turn.SetEuler(placed.rotation);
    Vec3 at;
    world.Transform(&at, point);
    Vec3 facing;
    turn.Transform(&facing, normal);
    Vec4 colour{};
    data.attributes.GetColor(Name("ambient"), colour);
    for (const vyk::OutLight& light : data.lights) {
        bool listed = false;
        for (int32_t index : light.terrainIndices)
            listed = listed || index == terrain;
        if (listed) {
            const float reach = Reach(light, at, facing.Normalized());
            colour.x += light.color.x * reach;
            colour.y += light.color.y * reach;
            colour.z += light.color.z * reach;
        }
    }
    return Vec4{std::min(colour.x, 1.0f), std::min(colour.y, 1.0f), std::min(colour.z, 1.0f), 1};
}

// Per vertex, the normal of the last triangle that uses it, as the render data has it.
std::vector<Vec3> Normals(const Mesh& mesh)
{
    std::vector<Vec3> normals(mesh.vertices.size());
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
        const Vec3& a = mesh.vertices[mesh.triangles[t]];
        const Vec3 normal =
            (mesh.vertices[mesh.triangles[t + 1]] - a).Cross(mesh.vertices[mesh.triangles[t + 2]] - a);
        for (size_t corner = 0; corner < 3; ++corner)
            normals[mesh.triangles[t + corner]] = normal.Normalized();
    }
    return normals;
}

std::vector<Vec4> VertexColours(const vyk::CellGroupData& data, int32_t terrain, const Mesh& mesh)
{
    const std::vector<Vec3> normals = Normals(mesh);
    std::vector<Vec4> colours;
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        colours.push_back(Lit(data, terrain, mesh.vertices[v], normals[v]));
    return colours;
}

// The terrains' names as the load gives them: a repeated name takes "|" and its model's index.
std::vector<std::string> TerrainNames(const vyk::CellGroupData& data)
{
    std::vector<std::string> names;
    std::map<std::string, int> seen;
    for (const vyk::EditTerrain& terrain : data.terrains) {
        std::string name = terrain.name.CText();
        if (seen[name]++ > 0)
            name.append("|").append(std::to_string(terrain.modelIndex));
        names.push_back(name);
    }
    return names;
}

// The settings: vertex lighting, sample mode 0, read from file, and the reserved word.
std::string LightSettings()
{
    Bytes file;
    file.U32(1).U32(0).U32(2).U32(0);
    return file.text;
}

// A lighting file: version 1, the terrain count, then each terrain's block.
std::string LightingFile(bool lightmaps)
{
    vyk::CellGroupData data;
    Fill(data);
    const std::vector<Mesh> meshes = Meshes();
    const std::vector<std::string> names = TerrainNames(data);
    Bytes file;
    file.U32(1).U32(uint32_t(data.terrains.Count()));
    for (int32_t t = 0; t < data.terrains.Count(); ++t) {
        const int32_t model = data.terrains[t].modelIndex;
        if (model < 0) {
            file.Name(names[size_t(t)]).U8(0).U8(0).U8(0).U32(0);
            continue;
        }
        const Mesh& mesh = meshes[size_t(model)];
        const std::vector<Vec4> colours = VertexColours(data, t, mesh);
        if (!lightmaps) {
            // Lit, no lightmaps, one primitive group without one; the colours.
            file.Name(names[size_t(t)]).U8(1).U8(0).U8(0).U32(1).U8(0);
            file.U32(uint32_t(colours.size()));
            for (const Vec4& c : colours)
                file.F(c.x).F(c.y).F(c.z).F(c.w);
            continue;
        }
        // Lit, with lightmaps, no lightmap colours, one primitive group with its lightmap.
        file.Name(names[size_t(t)]).U8(1).U8(1).U8(1).U32(1).U8(1);
        file.Name(names[size_t(t)] + "_lightmap");
        file.U16(0).U8(32).U8(32).U16(0).U16(0).U16(kLightmapSide).U16(kLightmapSide);
        const std::vector<Vec3> normals = Normals(mesh);
        Vec4 mean{};
        for (const Vec4& c : colours)
            mean = Vec4{mean.x + c.x, mean.y + c.y, mean.z + c.z, 1};
        const float share = 1.0f / float(colours.size());
        mean = Vec4{mean.x * share, mean.y * share, mean.z * share, 1};
        for (int y = 0; y < kLightmapSide; ++y) {
            for (int x = 0; x < kLightmapSide; ++x) {
                Vec4 c = mean;
                if (mesh.faces.size() == 1) {
                    const std::array<Vec3, 4>& face = mesh.faces[0];
                    const float u = (float(x) + 0.5f) / kLightmapSide;
                    const float v = (float(y) + 0.5f) / kLightmapSide;
                    const Vec3 edge0 = face[0] + (face[1] - face[0]) * u;
                    const Vec3 edge1 = face[3] + (face[2] - face[3]) * u;
                    c = Lit(data, t, edge0 + (edge1 - edge0) * v, normals[0]);
                }
                file.U8(uint8_t(c.z * 255)).U8(uint8_t(c.y * 255)).U8(uint8_t(c.x * 255)).U8(255);
            }
        }
    }
    return file.text;
}

} // namespace

// The HUD's cell group "ui/hud": no cells, only the four markers whose models the HUD draws in UI space
// (logical pixels about the screen's centre, x right, y up, the models facing +z): the health vial's glass,
// which stands over the vial's fill of the UI region "ui/hud" (a bar 12 wide and 60 tall from (-272, -176)),
// and its spout under its bottom; the drip and the drop, which the HUD places where the spout is, hang
// under it. Each model is a quad, unlit, showing its texture as tools/make_ui_models.py painted it: the
// corked glass "hud_vial_glass", the spout "hud_vial_spout", the drip's frames "hud_drip_0" to
// "hud_drip_5", which it steps through as it swells, the drop "hud_drop".
RefCountPtr<vyk::EditModel> HudQuad(float halfWidth, float bottom, float top, std::initializer_list<const char*> frames)
{
    Mesh mesh;
    mesh.Quad({-halfWidth, bottom, 0}, {halfWidth, bottom, 0}, {halfWidth, top, 0}, {-halfWidth, top, 0});
    RefCountPtr<vyk::EditModel> model = new vyk::EditModel;
    model->renderData = RenderData(mesh, true, frames, vyk::ColorWhite, true);
    return model;
}

std::string HudGroup()
{
    enum HudModel : int32_t { kGlass, kSpout, kDrip, kDrop };
    vyk::CellGroupData data;
    data.models.Add(HudQuad(10, 0, 66, {"hud_vial_glass"}));
    data.models.Add(HudQuad(3, -6, 0, {"hud_vial_spout"}));
    data.models.Add(HudQuad(4, -14, -6, {"hud_drip_0", "hud_drip_1", "hud_drip_2", "hud_drip_3", "hud_drip_4", "hud_drip_5"}));
    data.models.Add(HudQuad(3, -12, -6, {"hud_drop"}));
    // The vial's part that the drip follows is its spout, at the glass's bottom.
    const struct {
        const char* name;
        int32_t model;
        Vec3 position;
    } markers[] = {{"ui_hud_health_glass", kGlass, {-272, -179, 0}},
                   {"ui_hud_health_vial", kSpout, {-272, -179, 0}},
                   {"ui_hud_blood_drip", kDrip, {-272, -179, 0}},
                   {"ui_hud_blood_drop", kDrop, {-272, -179, 0}}};
    for (const auto& m : markers) {
        vyk::EditMarker marker;
        marker.name = Name(m.name);
        marker.modelIndex = m.model;
        marker.position = m.position;
        data.markers.Add(marker);
    }
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 1 << 14, vyk::AllocKind::Cell);
    data.WriteFile(file);
    const vyk::DataBuffer written = file.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

// The cell group "ui/OptionScreen_01" behind the save and start menus: no cells and no models, only the
// two ends of a save list's scroll bar, in the menus' UI space (x from -1 to 1, y up), down the right of
// the menu whose top left corner is at (-0.5, 0.5).
std::string OptionScreenGroup()
{
    vyk::CellGroupData data;
    const struct {
        const char* name;
        Vec3 position;
    } markers[] = {{"scroll_bar_start", {0.6f, 0.4f, 0}}, {"scroll_bar_end", {0.6f, -0.4f, 0}}};
    for (const auto& m : markers) {
        vyk::EditMarker marker;
        marker.name = Name(m.name);
        marker.position = m.position;
        data.markers.Add(marker);
    }
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 1 << 12, vyk::AllocKind::Cell);
    data.WriteFile(file);
    const vyk::DataBuffer written = file.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: cellgroupgen [--check] <repository folder>\n");
        return 2;
    }
    vyk::SymbolManager::Create();
    const struct {
        std::string file;
        std::string bytes;
    } files[] = {{kFolder + std::string(".chn"), TestCrypt()}, {kFolder + std::string(".lit"), LightSettings()},
                 {kFolder + std::string(".vtl"), LightingFile(false)},
                 {kFolder + std::string(".slm"), LightingFile(true)}, {kHudFile, HudGroup()},
                 {kOptionScreenFile, OptionScreenGroup()}};
    int result = 0;
    for (const auto& f : files) {
        const std::string path = std::string(argv[argc - 1]) + f.file;
        if (check) {
            std::ifstream in(path, std::ios::binary);
            const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (committed != f.bytes) {
                std::fprintf(stderr, "cellgroupgen: '%s' is not what cellgroupgen writes (%zu bytes, %zu written)\n",
                             path.c_str(), committed.size(), f.bytes.size());
                result = 1;
            } else {
                std::printf("cellgroupgen: '%s' is up to date\n", path.c_str());
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(f.bytes.data(), std::streamsize(f.bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cellgroupgen: could not write '%s'\n", path.c_str());
            return 1;
        }
        std::printf("cellgroupgen: wrote '%s': %zu bytes\n", path.c_str(), f.bytes.size());
    }
    return result;
}
