#include "game/world/collectables/Suckable.h"

#include <algorithm>

void Suckable::SetContents(const float lumps[kQuantityCount], float drainTime)
{
    std::copy(lumps, lumps + kQuantityCount, m_lumps);
    m_drainTime = drainTime;
    m_ratio = 0.0f;
}

void Suckable::Draw(BloodSuckUpdateMsg& msg)
{
    const float before = m_ratio;
    if (m_ratio < 1.0f && msg.dt > 0.0f)
        m_ratio = m_drainTime > 0.0f ? std::min(1.0f, m_ratio + msg.dt / m_drainTime) : 1.0f;
    msg.previousRatio = before;
    msg.ratio = m_ratio;
    msg.finished = m_ratio >= 1.0f;
    msg.healthLump = m_lumps[kHealth];
    msg.loreLump = m_lumps[kLore];
    msg.weaponLump = m_lumps[kWeapon];
    msg.otherLump = m_lumps[kOther];
    msg.healthTotal = m_lumps[kHealth] * m_ratio;
    msg.loreTotal = m_lumps[kLore] * m_ratio;
    msg.weaponTotal = m_lumps[kWeapon] * m_ratio;
    msg.otherTotal = m_lumps[kOther] * m_ratio;
    msg.healthGain = msg.healthTotal - m_lumps[kHealth] * before;
    msg.loreGain = msg.loreTotal - m_lumps[kLore] * before;
    msg.weaponGain = msg.weaponTotal - m_lumps[kWeapon] * before;
    msg.otherGain = msg.otherTotal - m_lumps[kOther] * before;
}
