/*
 * Keeps the gifts in slots indexed by kind and passes selection and charge changes on to them. A
 * selection retires the old gift before the new one is told, and a change of the charge points is
 * stored first and then announced to the selected gift alone.
 */
#include "game/player/gifts/DarkGiftPossessor.h"

#include "game/player/gifts/DarkGifts.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <new>

namespace {

template <class Gift>
void Make(std::unique_ptr<DarkGift>& slot, DarkGiftPossessor* possessor)
{
    slot.reset(new (vyk::AllocKind::Player) Gift(possessor));
}

} // namespace

DarkGiftPossessor::DarkGiftPossessor(float maxChargePoints) : m_maxChargePoints(maxChargePoints)
{
    // The possessor is still under construction here, so a gift's constructor may keep the pointer
    // but must not call the possessor's virtual methods.
    Make<CharmDarkGift>(m_gifts[kDarkGiftCharm], this);
    Make<FuryDarkGift>(m_gifts[kDarkGiftFury], this);
    Make<RuptureDarkGift>(m_gifts[kDarkGiftRupture], this);
    Make<SpeedDarkGift>(m_gifts[kDarkGiftSpeed], this);
    Make<StealthDarkGift>(m_gifts[kDarkGiftStealth], this);
    Make<SuperJumpDarkGift>(m_gifts[kDarkGiftSuperJump], this);
    Make<TelekinesisDarkGift>(m_gifts[kDarkGiftTelekinesis], this);
}

DarkGiftPossessor::~DarkGiftPossessor() = default;

DarkGift* DarkGiftPossessor::GetGift(int32_t kind) const
{
    return kind >= 0 && kind < kDarkGiftCount ? m_gifts[kind].get() : nullptr;
}

void DarkGiftPossessor::Select(int32_t kind)
{
    if (kind < -1 || kind >= kDarkGiftCount) {
        DebugPrint("DarkGiftPossessor::Select: there is no dark gift %d\n", kind);
        return;
    }
    DarkGift* old = GetSelectedGift();
    // The old gift still counts as selected while it is deselected and finished, since m_selected
    // changes only afterwards.
    if (old && kind != m_selected) {
        old->OnDeselected();
        old->Finish();
    }
    m_selected = kind;
    if (DarkGift* gift = GetSelectedGift())
        gift->OnSelected();
}

void DarkGiftPossessor::AddChargePoints(float points)
{
    m_chargePoints = std::min(m_chargePoints + points, m_maxChargePoints);
    NotifyChargeChanged();
}

void DarkGiftPossessor::SpendChargePoints(float points)
{
    // Overspending empties the pool instead of failing: 3 points less 5 leaves 0. A caller that
    // needs the full price has to compare first.
    m_chargePoints = std::max(m_chargePoints - points, 0.0f);
    NotifyChargeChanged();
}

void DarkGiftPossessor::NotifyChargeChanged()
{
    // The cast gives null both for no selection and for a gift that is not point based, so one
    // test covers both.
    if (auto* gift = dynamic_cast<PointBasedDarkGift*>(GetSelectedGift()))
        gift->OnChargeChanged();
}

void DarkGiftPossessor::RefreshSelectedPowerup()
{
    NotifyChargeChanged();
}

bool DarkGiftPossessor::ListAvailableGifts(std::unique_ptr<vyk::Array<DarkGift*>>& gifts) const
{
    gifts.reset(new (vyk::AllocKind::Player) vyk::Array<DarkGift*>(vyk::AllocKind::Player));
    if (!gifts)
        return false;
    for (const std::unique_ptr<DarkGift>& gift : m_gifts)
        if (gift->IsAvailable())
            gifts->Add(gift.get());
    return true;
}

void DarkGiftPossessor::EndAllPowerups()
{
    for (const std::unique_ptr<DarkGift>& gift : m_gifts)
        gift->EndPowerup();
}
