/*
 * Edits the root list by linear scans that compare record addresses; adding a root twice or
 * removing an absent one changes nothing.
 */
#include "vykFile/BigFileOut.h"

namespace vyk {

void BigFileOut::AddRoot(StreamLoader::ResourceRecord* record)
{
    for (StreamLoader::ResourceRecord* root : m_roots) {
        if (root == record)
            return;
    }
    m_roots.Add(record);
}

void BigFileOut::RemoveRoot(StreamLoader::ResourceRecord* record)
{
    for (int32_t i = m_roots.Count() - 1; i >= 0; --i) {
        if (m_roots[i] == record)
            m_roots.RemoveAt(i);
    }
}

} // namespace vyk
