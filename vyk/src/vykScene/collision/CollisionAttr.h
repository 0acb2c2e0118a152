#pragma once

#include "vykFile/tables/KeywordTable.h"

namespace vyk {

class Symbol;

// The attributes of a collision primitive or model: a shared handle to a keyword table, which is never
// changed through the attribute.
class CollisionAttr {
public:
    explicit CollisionAttr(const KeywordTable& table) : m_table(table) {}
    virtual ~CollisionAttr() = default;

    // The table's 8-bit field of that name as a boolean; false when the field is missing.
    bool GetBool(const Symbol& keyword) const { return m_table.GetBool(keyword); }
    const KeywordTable& Table() const { return m_table; }
    // Whether the attribute holds the keyword as true; false for no attribute.
    static bool TestKeyword(const CollisionAttr* attribute, const Symbol& keyword)
    {
        return attribute && attribute->GetBool(keyword);
    }

private:
    KeywordTable m_table;
};

// The attributes of one primitive, found through the primitive's attribute index.
class CollisionPrimAttr : public CollisionAttr {
public:
    using CollisionAttr::CollisionAttr;
};

// The attributes of a whole collision model.
class CollisionModelAttr : public CollisionAttr {
public:
    using CollisionAttr::CollisionAttr;
};

// Makes the attribute objects of collision models, so that a game can hang its own data on them. The
// objects it makes are owned by the model that asked for them. This base makes the plain attribute objects
// and holds no state, so one made on the spot serves while no collision system supplies a factory.
class CollisionAttrFactory {
public:
    virtual ~CollisionAttrFactory() = default;

    virtual CollisionPrimAttr* CreatePrimAttr(const KeywordTable& table);
    virtual CollisionModelAttr* CreateModelAttr(const KeywordTable& table);
};

} // namespace vyk
