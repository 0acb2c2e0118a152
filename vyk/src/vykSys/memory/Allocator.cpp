/*
 * Holds the table of kind names and the global list of live allocators, and answers the questions
 * that need a walk of that list. An allocator enters the list in its base constructor and leaves
 * it in its base destructor, so membership follows lifetime. The walks for ownership, validation
 * and leaks go through the virtual methods of each allocator. Nothing here takes a lock.
 */
#include "vykSys/memory/Allocator.h"

#include "vykSys/memory/AllocLog.h"
#include "vykSys/memory/IntrusiveLinks.h"

namespace vyk {

namespace {

// Indexed by kind. Entries without an initialiser are null, which AllocKindName turns into an
// empty text.
const char* g_kindNames[256] = {
    "Misc", "Debug", "String", "Symbol", "Orvex", "Keyword", "vykSys", "vykApp", "vykRender", "vykAnim",
    "vykInput", "vykScene", "vykSound", "vykScript", "vykFile", "Model", "R.Model", "C.Model Main",
    "C.Model Vert", "C.Model Normal", "C.Model Face", "C.Model BSP", "C.Model Attr", "C.Model Misc",
    "Coll CDs", "Coll cd lists", "Coll cd constr", "Coll terr tree", "Coll manager", "Coll attr",
    "Coll nbody", "Coll misc", "Coll temp", "Texture", "AnimReel", "Animation", "Terrain", "Cell", "Sound",
    "Sound Inst", "Effect Type", "Effect Inst", "Script ID", "Script Type", "Script Source", "Script Inst",
    "Render Buffers", "Render List", "DD Render", "Render Object", "Render Inst", "Sprite", "XBox Textures",
    "XBox Vertices", "XBox InstVtxCol", "XBox Indices", "XBox RenderData", "Animation Inst", "Entities",
    "Msg", "Replay", "Creature", "Creature Factories", "Creature Groups", "Creature Lighting", "Behaviors",
    "Camera", "Planner", "Planner Node", "Planner Connect", "Planner ECI", "Planner Manager", "Region", "UI",
    "Sense LOSMap", "TQCommon", "Player", "Game",
};
// Every live allocator, newest first. Zero before any code runs, so that allocators made by the memory
// start-up inside the first allocation of a static initialiser find an empty list.
constinit Allocator* g_listHead = nullptr;

} // namespace

const char* AllocKindName(unsigned kind)
{
    const char* name = g_kindNames[kind & 0xFF];
    return name ? name : "";
}

// The pointer is stored, not the characters, so the name must stay valid as long as it can be
// looked up. Only the low byte counts: 261 renames kind 5, in the table and in the log record
// alike.
void SetAllocKindName(unsigned kind, const char* name)
{
    g_kindNames[kind & 0xFF] = name;
    AllocLog::Main().WriteKindName(static_cast<uint8_t>(kind), name);
}

Allocator::Allocator(const char* name) : m_name(name)
{
    Register(this);
}

Allocator::~Allocator()
{
    Unregister(this);
}

void Allocator::Register(Allocator* allocator)
{
    IntrusiveLinks<Allocator, &Allocator::m_next, &Allocator::m_previous>::PushFront(g_listHead, allocator);
}

void Allocator::Unregister(Allocator* allocator)
{
    IntrusiveLinks<Allocator, &Allocator::m_next, &Allocator::m_previous>::Unlink(g_listHead, allocator);
}

Allocator* Allocator::FirstListed()
{
    return g_listHead;
}

// The default allocator is asked last because pools cut their blocks from chunks taken from it: an
// address inside a pool block may lie in one of its blocks too, and the pool is the closer owner.
// Null means that no listed allocator claims the address.
Allocator* Allocator::FindOwner(const void* address)
{
    Allocator* fallback = Default();
    for (Allocator* a = g_listHead; a; a = a->m_next) {
        if (a != fallback && a->Owns(address))
            return a;
    }
    return fallback->Owns(address) ? fallback : nullptr;
}

bool Allocator::ValidateAll()
{
    // The call stands before "&& ok" so that a failure does not stop the remaining allocators from
    // being checked.
    bool ok = true;
    for (Allocator* a = g_listHead; a; a = a->m_next)
        ok = a->Validate() && ok;
    return ok;
}

bool Allocator::ReportAllLeaks()
{
    // Must come first, or blocks that other threads have already given back would still count as
    // live.
    MemorySystem::CollectRemoteFrees();
    bool ok = true;
    for (Allocator* a = g_listHead; a; a = a->m_next)
        ok = a->ReportLeaks() && ok;
    return ok;
}

} // namespace vyk
