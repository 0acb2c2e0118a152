#include "vykScript/runtime/ScriptMap.h"

namespace vyk {

ScriptMap::ScriptMap(const ScriptTypeDesc& valueType) : m_valueType(valueType) {}

ScriptMap::~ScriptMap()
{
    Clear();
    m_valueType.Clear();
}

ScriptWord ScriptMap::Find(const String& key) const
{
    auto found = m_entries.Find(key);
    return found != m_entries.end() ? found->second : 0;
}

ScriptWord* ScriptMap::GetOrCreate(const String& key)
{
    // Mostly the key is there already: the lookup alone is much cheaper than the insertion's walk.
    auto found = m_entries.Find(key);
    if (found != m_entries.end())
        return &found->second;
    auto [entry, added] = m_entries.Insert(key, 0);
    if (added && ValuesFit())
        m_valueType.ConstructValue(&entry->second);
    return &entry->second;
}

void ScriptMap::Assign(const ScriptMap& other)
{
    if (&other == this)
        return;
    Clear();
    if (!m_valueType.Equals(other.m_valueType))
        m_valueType.Copy(other.m_valueType);
    CopyEntries(other);
}

void ScriptMap::CopyEntries(const ScriptMap& other)
{
    if (&other == this || !m_valueType.Equals(other.m_valueType))
        return;
    const bool fits = ValuesFit();
    // The other's keys come in order, so each one goes right after the one inserted before it.
    auto hint = m_entries.begin();
    for (const auto& [key, value] : other.m_entries) {
        auto [entry, added] = m_entries.InsertNear(hint, key, 0);
        if (added && fits)
            m_valueType.AssignValue(&entry->second, m_valueType.ReadValue(&value));
        hint = ++entry;
    }
}

void ScriptMap::Clear()
{
    if (ValuesFit()) {
        for (auto& entry : m_entries)
            m_valueType.DestroyValue(&entry.second);
    }
    m_entries.Clear();
}

} // namespace vyk
