#include "vykScene/behavior/CreatureBehavior.h"

#include <type_traits>

namespace vyk {

namespace {

// The answer of a table entry: a handler's own, or handled for the per-frame handlers, which have none.
template <class Call>
bool AnswerOf(Call call)
{
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        return true;
    } else {
        return call();
    }
}

} // namespace

bool CreatureBehavior::HandleMsg(Msg& msg)
{
    // A message walked down a creature's chain was asked once, by the creature.
    const MsgAnswers* known = MsgDelivery::Find(msg);
    if ((known ? known->category : msg.Category()) != kCommonMsgCategory)
        return false;
    const MsgTypeRegistry& registry = MsgTypeRegistry::Process();
    const int32_t id = known ? known->typeId : msg.TypeId();
    const CommonMsgHandler handler = registry.CommonHandler(id - registry.CommonBase());
    return handler && handler(*this, msg);
}

void RegisterCommonMsgTypes()
{
    MsgTypeRegistry& registry = MsgTypeRegistry::Process();
    const int32_t base = registry.TakeIds(kCommonMsgCount);
    registry.SetCommonBase(base);
#define VYK_COMMON_MSG_ENTRY(index, Class, name, Handler)                                                        \
    SetCommonMsgHandler(index, [](CreatureBehavior& behavior, Msg& msg) {                                         \
        return AnswerOf([&] { return behavior.Handler(static_cast<Class&>(msg)); });                               \
    });
    VYK_COMMON_MSGS(VYK_COMMON_MSG_ENTRY)
#undef VYK_COMMON_MSG_ENTRY
    registry.TakeCreatureLevelIds();
}

} // namespace vyk
