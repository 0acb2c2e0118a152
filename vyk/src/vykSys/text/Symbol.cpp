/*
 * Keeps the reference counts of 16-bit name handles in step with the symbol manager's table and
 * turns text into handles and back. Text goes through FromText to the manager's Intern, and CText
 * reads the name back by index. Static symbols made before the manager exists wait on a linked
 * list until ResolveAll fills them; ClearAll empties them again but leaves them linked.
 */
#include "vykSys/text/Symbol.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/IntrusiveLinks.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

namespace vyk {

namespace {

// The head of the list of static symbols, newest first. Set before any constructor runs.
constinit StaticSymbol* g_staticHead = nullptr;

} // namespace

void Symbol::AddRefIndex(uint16_t index)
{
    if (SymbolManager* manager = SymbolManager::Instance())
        manager->AddRef(index);
}

void Symbol::ReleaseIndex(uint16_t index)
{
    if (SymbolManager* manager = SymbolManager::Instance())
        manager->Release(index);
}

Symbol& Symbol::operator=(const Symbol& other)
{
    // Equal indexes already hold a reference each, so nothing changes; this also covers
    // self-assignment, where releasing first could remove the name.
    if (m_index != other.m_index) {
        Release();
        m_index = other.m_index;
        AddRef();
    }
    return *this;
}

Symbol& Symbol::operator=(Symbol&& other) noexcept
{
    if (this != &other) {
        Release();
        // The other's reference is taken over uncounted. With both at index 5 and a count of 2,
        // Release leaves 1, which is the one that moves here.
        m_index = other.m_index;
        other.m_index = 0;
    }
    return *this;
}

Symbol Symbol::FromText(const char* text)
{
    if (!text || text[0] == '\0')
        return Symbol();
    SymbolManager* manager = SymbolManager::Instance();
    if (!manager) {
        DebugPrint("Symbol::FromText: no symbol manager exists yet for '%s'\n", text);
        return Symbol();
    }
    // Intern adds a name with no reference; the constructor takes the first one. A full table
    // gives index 0, the empty symbol.
    return Symbol(manager->Intern(text));
}

Symbol Symbol::FromString(const String& text)
{
    return text.IsEmpty() ? Symbol() : FromText(text.CText());
}

void Symbol::ToString(String& out) const
{
    out.AssignCText(CText());
}

Symbol Symbol::Lowered() const
{
    String text = String::FromSymbol(*this);
    text.ToLower();
    return FromString(text);
}

const char* Symbol::CText() const
{
    SymbolManager* manager = SymbolManager::Instance();
    return m_index != 0 && manager ? manager->NameText(m_index) : "";
}

String operator+(const Symbol& a, const char* b)
{
    return String::FromText(a.CText()) + b;
}

String operator+(const char* a, const Symbol& b)
{
    return String::FromText(a) + b.CText();
}

String operator+(const Symbol& a, const Symbol& b)
{
    return String::FromText(a.CText()) + b.CText();
}

StaticSymbol::StaticSymbol(const char* name) : m_name(name)
{
    IntrusiveLinks<StaticSymbol, &StaticSymbol::m_next, &StaticSymbol::m_prev>::PushFront(g_staticHead, this);
    if (SymbolManager::Instance())
        Resolve();
}

StaticSymbol::~StaticSymbol()
{
    Unlink();
}

void StaticSymbol::Resolve()
{
    m_symbol = Symbol::FromText(m_name);
}

void StaticSymbol::Unlink()
{
    IntrusiveLinks<StaticSymbol, &StaticSymbol::m_next, &StaticSymbol::m_prev>::Unlink(g_staticHead, this);
}

void StaticSymbol::ResolveAll()
{
    for (StaticSymbol* s = g_staticHead; s; s = s->m_next)
        s->Resolve();
}

void StaticSymbol::ClearAll()
{
    // Release also sets the index to 0, so the later destructor has nothing to give back.
    for (StaticSymbol* s = g_staticHead; s; s = s->m_next)
        s->m_symbol.Release();
}

} // namespace vyk

// The debug stream's print of a symbol: defined here, since the log lies below the symbols it is handed.
DebugStream& DebugStream::operator<<(vyk::Symbol symbol)
{
    return Print("%s", symbol.CText());
}
