#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <initializer_list>

namespace vyk::Debug {

// A column of a debug table: its title (which may carry its own blank fill) and its width.
struct TableColumn {
    String title;
    int32_t width = 0;
};

// A counted object that a table cell can hold: it shows itself as text.
class TableObject : public RefCount {
public:
    virtual String TableText() const = 0;
};

// A text with two numbers, held by a record cell; the cell shows the text.
struct TableRecord {
    String text;
    int32_t values[2] = {0, 0};
};

// One typed value of a table row. Text and record cells own a copy of their value, object cells hold a
// reference to theirs. Cells order by the left cell's kind: numbers as numbers, everything else by
// its text without regard to letter case.
class TableCell {
public:
    enum Kind : int32_t { kBool = 0, kInt = 1, kFloat = 2, kString = 3, kRecord = 4, kObject = 5 };

    TableCell() : TableCell(kInt) {}
    static TableCell FromBool(bool value);
    static TableCell FromInt(int32_t value);
    static TableCell FromFloat(float value);
    static TableCell FromString(const String& value);
    static TableCell FromText(const char* value);
    static TableCell FromRecord(const String& text, int32_t first, int32_t second);
    // Adds a reference to the object; null is allowed.
    static TableCell FromObject(TableObject* object);

    TableCell(const TableCell& other);
    TableCell(TableCell&& other) noexcept;
    TableCell& operator=(const TableCell& other);
    TableCell& operator=(TableCell&& other) noexcept;
    ~TableCell();

    Kind GetKind() const { return m_kind; }
    // "true"/"false", "%d", "%g", the text, or the object's text ("<null>" for none).
    String Text() const;

    bool operator<(const TableCell& other) const;
    bool operator==(const TableCell& other) const;

private:
    explicit TableCell(Kind kind) : m_kind(kind) { m_value.integer = 0; }
    bool IsNumber() const { return m_kind == kBool || m_kind == kInt || m_kind == kFloat; }
    int32_t AsInt() const;
    float AsFloat() const;
    void Release();
    void CopyFrom(const TableCell& other);

    Kind m_kind;
    union {
        bool boolean;
        int32_t integer;
        float real;
        String* string;
        TableRecord* record;
        TableObject* object;
    } m_value;
};

// A live view of some collection of the running program as rows of cells under named columns.
// A table registers itself with the debug manager when made and leaves it when destroyed; the debug
// console lists it under its owner's registration (group 0 is "Misc").
class Table {
public:
    // name: not copied; it must outlive the table.
    Table(const char* name, uint8_t group);
    virtual ~Table();

    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Appends one description per column.
    virtual void GetColumns(Array<TableColumn>& columns) = 0;
    // Prepares the first row; false when there are no rows.
    virtual bool First() = 0;
    // Moves to the next row; false when there is none.
    virtual bool Next() = 0;
    // Appends the current row's cells, one per column.
    virtual void GetRow(Array<TableCell>& cells) = 0;

    const char* Name() const { return m_name; }
    // 0 when the table could not be registered.
    uint8_t Slot() const { return m_slot; }
    uint8_t Group() const { return m_group; }

private:
    const char* m_name;
    uint8_t m_slot;
    uint8_t m_group;
};

// The table of a collection of the running program, one row per element in the collection's order, under
// the titles given; the derived table appends an element's cells. The collection is read when the table
// is walked; it must outlive the table and hold still during a walk.
template <typename Collection>
class CollectionTable : public Table {
public:
    // name and titles: not copied; they must outlive the table.
    CollectionTable(const char* name, uint8_t group, const Collection& collection,
                    std::initializer_list<const char*> titles)
        : Table(name, group), m_collection(collection)
    {
        for (const char* title : titles)
            m_titles.Add(title);
    }

    void GetColumns(Array<TableColumn>& columns) override
    {
        for (const char* title : m_titles)
            columns.Add({String::FromText(title), 0});
    }
    bool First() override
    {
        m_position = m_collection.begin();
        return m_position != m_collection.end();
    }
    bool Next() override { return ++m_position != m_collection.end(); }

protected:
    typename Collection::const_iterator m_position;

private:
    const Collection& m_collection;
    Array<const char*> m_titles{AllocKind::Debug};
};

// The table of a registry of named records (a map from name to record); the row function appends a
// record's cells.
template <typename Record>
class RegistryTable : public CollectionTable<Map<Symbol, Record*>> {
public:
    using Registry = Map<Symbol, Record*>;
    using RowFunction = void (*)(const Symbol& name, Record& record, Array<TableCell>& cells);

    RegistryTable(const char* name, uint8_t group, const Registry& registry,
                  std::initializer_list<const char*> titles, RowFunction row)
        : CollectionTable<Registry>(name, group, registry, titles), m_row(row)
    {
    }

    void GetRow(Array<TableCell>& cells) override { m_row(this->m_position->first, *this->m_position->second, cells); }

private:
    RowFunction m_row;
};

// The table of a set of records, in the set's order; the row function appends a record's cells.
template <typename Record>
class SetTable : public CollectionTable<Set<Record*>> {
public:
    using RowFunction = void (*)(Record& record, Array<TableCell>& cells);

    SetTable(const char* name, uint8_t group, const Set<Record*>& records, std::initializer_list<const char*> titles,
             RowFunction row)
        : CollectionTable<Set<Record*>>(name, group, records, titles), m_row(row)
    {
    }

    void GetRow(Array<TableCell>& cells) override { m_row(**this->m_position, cells); }

private:
    RowFunction m_row;
};

} // namespace vyk::Debug
