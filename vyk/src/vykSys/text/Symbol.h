#pragma once

#include <compare>
#include <cstdint>

namespace vyk {

class String;

// An interned name: a 16-bit index into the symbol manager's table. Index 0 is the empty name, which
// is never counted. Every non-empty symbol holds one reference on its entry, and the last one to go
// removes the name. Names are case-sensitive; symbols order by index (interning order), not by text.
class Symbol {
public:
    Symbol() = default;
    Symbol(const Symbol& other) : m_index(other.m_index) { AddRef(); }
    Symbol(Symbol&& other) noexcept : m_index(other.m_index) { other.m_index = 0; }
    ~Symbol() { Release(); }
    Symbol& operator=(const Symbol& other);
    Symbol& operator=(Symbol&& other) noexcept;

    // The empty symbol for an empty text, without touching the table.
    static Symbol FromText(const char* text);
    static Symbol FromString(const String& text);

    void ToString(String& out) const;
    // The symbol of the name with its ASCII capitals lowered: the same symbol when it has none.
    Symbol Lowered() const;
    // The manager's copy of the name; "" for the empty symbol.
    const char* CText() const;
    uint16_t Index() const { return m_index; }
    bool IsEmpty() const { return m_index == 0; }

    friend bool operator==(const Symbol& a, const Symbol& b) { return a.m_index == b.m_index; }
    friend std::strong_ordering operator<=>(const Symbol& a, const Symbol& b) { return a.m_index <=> b.m_index; }

private:
    friend class SymbolManager;
    friend class StaticSymbol;

    // Takes a reference on index.
    explicit Symbol(uint16_t index) : m_index(index) { AddRef(); }

    void AddRef() const
    {
        if (m_index != 0)
            AddRefIndex(m_index);
    }
    void Release()
    {
        if (m_index != 0)
            ReleaseIndex(m_index);
        m_index = 0;
    }
    static void AddRefIndex(uint16_t index);
    static void ReleaseIndex(uint16_t index);

    uint16_t m_index = 0;
};

static_assert(sizeof(Symbol) == 2, "a symbol is stored as 16 bits inside other structures");

String operator+(const Symbol& a, const char* b);
String operator+(const char* a, const Symbol& b);
String operator+(const Symbol& a, const Symbol& b);

// A symbol with a constant name that may be made before the symbol manager exists (at file scope or as
// a function-local static). Every static symbol is on one list, newest first; the manager's creation
// resolves them all, and its shutdown empties them, so that their destruction at exit never touches a
// manager that is gone.
class StaticSymbol {
public:
    explicit StaticSymbol(const char* name);
    ~StaticSymbol();
    StaticSymbol(const StaticSymbol&) = delete;
    StaticSymbol& operator=(const StaticSymbol&) = delete;

    operator const Symbol&() const { return m_symbol; }
    const Symbol& Get() const { return m_symbol; }
    const char* Name() const { return m_name; }

private:
    friend class SymbolManager;

    // Called by the symbol manager when it is created and when it shuts down.
    static void ResolveAll();
    static void ClearAll();

    void Resolve();
    void Unlink();

    Symbol m_symbol;
    StaticSymbol* m_next = nullptr;
    StaticSymbol* m_prev = nullptr;
    const char* m_name;
};

} // namespace vyk
