#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// How a receiver finds the handler of a message.
enum MsgCategory : int32_t {
    // Handled by the creature itself, answered by the behaviours that know its id, or recognised by name.
    kCreatureMsgCategory = 0,
    // One of the engine's common messages, through the common handler table.
    kCommonMsgCategory = 1,
    // One of the game's messages, through the game's handler table.
    kGameMsgCategory = 2,
};

// How a creature walks its behaviour chain with a message.
enum MsgRoutingMode : int32_t {
    // Every running behaviour from the top down, the results combined.
    kRouteToEveryRunning = 0,
    // The innermost running behaviour first, then up its parents until one handles the message.
    kRouteInnermostFirst = 1,
};

// A message to a creature or a behaviour. The sender builds it, as a rule as a local, and hands it by
// reference to one call; handlers may write its answer members during the call and keep no reference.
// A message with type id -1 has no id and is recognised by its name.
class Msg {
public:
    virtual ~Msg() = default;
    // A counted copy of the class's name.
    virtual String Name() const = 0;
    virtual int32_t TypeId() const { return -1; }
    virtual int32_t RoutingMode() const { return kRouteInnermostFirst; }
    virtual int32_t Category() const { return kCreatureMsgCategory; }

protected:
    Msg() = default;
    Msg(const Msg&) = default;
    Msg& operator=(const Msg&) = default;
};

// A message's answers to the three questions every receiver asks to route it.
struct MsgAnswers {
    int32_t category;
    int32_t typeId;
    int32_t routingMode;

    static MsgAnswers Of(const Msg& msg) { return {msg.Category(), msg.TypeId(), msg.RoutingMode()}; }
};

// The delivery of one message: while it lasts, the receivers the message is handed on to (a creature's
// behaviours, its script's behaviours) read the message's answers here instead of asking the message
// again, so that a message walked down a chain of any length is asked once. A message's answers do not
// change while it is delivered. Deliveries nest as messages are sent while others are delivered; only the
// innermost answers, and only for its own message, so that any other message is asked as usual.
class MsgDelivery {
public:
    MsgDelivery(const Msg& msg, const MsgAnswers& answers) : m_msg(&msg), m_answers(answers), m_outer(t_innermost)
    {
        t_innermost = this;
    }
    ~MsgDelivery() { t_innermost = m_outer; }
    MsgDelivery(const MsgDelivery&) = delete;
    MsgDelivery& operator=(const MsgDelivery&) = delete;

    const MsgAnswers& Answers() const { return m_answers; }

    // The answers of the message when the innermost delivery carries it; null otherwise.
    static const MsgAnswers* Find(const Msg& msg)
    {
        const MsgDelivery* delivery = t_innermost;
        return delivery && delivery->m_msg == &msg ? &delivery->m_answers : nullptr;
    }

private:
    const Msg* m_msg;
    MsgAnswers m_answers;
    MsgDelivery* m_outer;
    static inline thread_local MsgDelivery* t_innermost = nullptr;
};

// One of the engine's common messages. Its id is the common base plus its index in the common table.
class CommonMsg : public Msg {
public:
    int32_t TypeId() const override = 0;
    int32_t Category() const override { return kCommonMsgCategory; }
};

} // namespace vyk
