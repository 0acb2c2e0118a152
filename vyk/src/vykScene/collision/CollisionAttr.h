#pragma once

#include "vykFile/tables/KeywordTable.h"

namespace vyk {

class Symbol;

// The attributes of one collision primitive: a shared handle to its keyword table. The table is never
// changed through the attribute.
class CollisionPrimAttr {
public:
    explicit CollisionPrimAttr(const KeywordTable& table) : m_table(table) {}
    virtual ~CollisionPrimAttr() = default;

    // The table's 8-bit field of that name as a boolean; false when the field is missing.
    bool GetBool(const Symbol& keyword) const { return m_table.GetBool(keyword); }
    const KeywordTable& Table() const { return m_table; }

private:
    KeywordTable m_table;
};

// The attributes of a whole collision model, read the same way as a primitive's.
class CollisionModelAttr {
public:
    explicit CollisionModelAttr(const KeywordTable& table) : m_table(table) {}
    virtual ~CollisionModelAttr() = default;

    bool GetBool(const Symbol& keyword) const { return m_table.GetBool(keyword); }
    const KeywordTable& Table() const { return m_table; }

private:
    KeywordTable m_table;
};

// Makes the attribute objects of collision models, so that a game can hang its own data on them. The
// objects it makes are owned by the model that asked for them.
class CollisionAttrFactory {
public:
    virtual ~CollisionAttrFactory() = default;

    virtual CollisionPrimAttr* CreatePrimAttr(const KeywordTable& table);
    virtual CollisionModelAttr* CreateModelAttr(const KeywordTable& table);

    // The factory models are built with while no collision system supplies one: it makes the plain
    // attribute objects and holds no state.
    static CollisionAttrFactory& Default();
};

} // namespace vyk
