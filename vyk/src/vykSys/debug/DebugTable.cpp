/*
 * Makes, copies, moves and compares the typed cells of debug tables, and enters a table in the
 * debug manager when there is one. A cell's kind says which member of its union is in use, so the
 * factories set the two together, and the code that copies, moves or releases a cell goes by the
 * kind to find out what it owns. Deep copies are built by the same factories as temporaries and
 * then moved in.
 */
#include "vykSys/debug/DebugTable.h"

#include "vykSys/debug/DebugManager.h"

#include <utility>

namespace vyk::Debug {

TableCell TableCell::FromBool(bool value)
{
    TableCell cell(kBool);
    cell.m_value.boolean = value;
    return cell;
}

TableCell TableCell::FromInt(int32_t value)
{
    TableCell cell(kInt);
    cell.m_value.integer = value;
    return cell;
}

TableCell TableCell::FromFloat(float value)
{
    TableCell cell(kFloat);
    cell.m_value.real = value;
    return cell;
}

TableCell TableCell::FromString(const String& value)
{
    TableCell cell(kString);
    cell.m_value.string = new (AllocKind::Debug) String(value);
    return cell;
}

TableCell TableCell::FromText(const char* value)
{
    return FromString(String::FromText(value));
}

TableCell TableCell::FromRecord(const String& text, int32_t first, int32_t second)
{
    TableCell cell(kRecord);
    cell.m_value.record = new (AllocKind::Debug) TableRecord{text, {first, second}};
    return cell;
}

TableCell TableCell::FromObject(TableObject* object)
{
    TableCell cell(kObject);
    cell.m_value.object = object;
    // This reference belongs to the cell and is given back in Release.
    if (object)
        object->AddRef();
    return cell;
}

// Starts as an integer cell because CopyFrom may move a temporary into this one, and that move
// first calls Release, which must not take the unset m_value for a pointer.
TableCell::TableCell(const TableCell& other) : m_kind(kInt)
{
    CopyFrom(other);
}

TableCell::TableCell(TableCell&& other) noexcept : m_kind(other.m_kind), m_value(other.m_value)
{
    // The source becomes integer 0, so its destructor does not free what this cell now owns.
    other.m_kind = kInt;
    other.m_value.integer = 0;
}

TableCell& TableCell::operator=(const TableCell& other)
{
    if (this != &other) {
        // The copy gets its own string, record or reference before the move releases the old
        // value.
        TableCell copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TableCell& TableCell::operator=(TableCell&& other) noexcept
{
    if (this != &other) {
        Release();
        m_kind = other.m_kind;
        m_value = other.m_value;
        other.m_kind = kInt;
        other.m_value.integer = 0;
    }
    return *this;
}

TableCell::~TableCell()
{
    Release();
}

void TableCell::Release()
{
    switch (m_kind) {
    case kString: delete m_value.string; break;
    case kRecord: delete m_value.record; break;
    case kObject:
        if (m_value.object)
            m_value.object->ReleaseRef();
        break;
    default: break;
    }
    // Back to integer 0, so that a further Release frees nothing twice.
    m_kind = kInt;
    m_value.integer = 0;
}

void TableCell::CopyFrom(const TableCell& other)
{
    switch (other.m_kind) {
    case kString: *this = FromString(*other.m_value.string); break;
    case kRecord:
        *this = FromRecord(other.m_value.record->text, other.m_value.record->values[0],
                           other.m_value.record->values[1]);
        break;
    case kObject: *this = FromObject(other.m_value.object); break;
    default:
        m_kind = other.m_kind;
        m_value = other.m_value;
        break;
    }
}

String TableCell::Text() const
{
    String text;
    switch (m_kind) {
    case kBool: return String::FromText(m_value.boolean ? "true" : "false");
    case kInt: text.Format(16, "%d", m_value.integer); return text;
    // Six significant digits: 1234567 shows as 1.23457e+06, though comparisons between numbers use
    // the stored value.
    case kFloat: text.Format(32, "%g", static_cast<double>(m_value.real)); return text;
    case kString: return *m_value.string;
    case kRecord: return m_value.record->text;
    case kObject: return m_value.object ? m_value.object->TableText() : String::FromText("<null>");
    }
    return text;
}

int32_t TableCell::AsInt() const
{
    switch (m_kind) {
    case kBool: return m_value.boolean ? 1 : 0;
    case kInt: return m_value.integer;
    case kFloat: return static_cast<int32_t>(m_value.real);
    default: return 0;
    }
}

float TableCell::AsFloat() const
{
    return m_kind == kFloat ? m_value.real : static_cast<float>(AsInt());
}

// Both orderings go by the left cell's kind. A number is compared with a number only; a number and a
// text cell (which have no common numeric reading) are compared by their texts.
bool TableCell::operator<(const TableCell& other) const
{
    // Int 2 against float 2.5 compares 2 with 2, since AsInt drops the fraction; float 2.5 against
    // int 2 compares 2.5 with 2.0.
    if (IsNumber() && other.IsNumber())
        return m_kind == kFloat ? AsFloat() < other.AsFloat() : AsInt() < other.AsInt();
    return Text().CompareNoCase(other.Text()) < 0;
}

bool TableCell::operator==(const TableCell& other) const
{
    if (IsNumber() && other.IsNumber())
        return m_kind == kFloat ? AsFloat() == other.AsFloat() : AsInt() == other.AsInt();
    // A record's two numbers take no part: records with the same text are equal.
    return Text().CompareNoCase(other.Text()) == 0;
}

// Registration happens before the derived class is constructed, so a virtual call on the table at
// this point would not reach the derived class.
Table::Table(const char* name, uint8_t group) : m_name(name), m_slot(0), m_group(group)
{
    if (DebugManager* manager = DebugManager::Instance())
        m_slot = manager->AddTable(this);
}

Table::~Table()
{
    // The manager may be gone by now, and the slot is emptied only if it still holds this very
    // table.
    DebugManager* manager = DebugManager::Instance();
    if (manager && m_slot != 0 && manager->TableAt(m_slot) == this)
        manager->RemoveTable(m_slot);
}

} // namespace vyk::Debug
