/*
 * Checks that a notifier tells its listeners in the order they were added, and that the list may
 * change while it is being told. The listeners share one string and append their name and the
 * value, so "a1b1" shows both who was told and in what order.
 */
#include "vykSys/containers/GenericNotifier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Listener {
public:
    explicit Listener(std::string* log, char name) : m_log(log), m_name(name) {}
    virtual ~Listener() = default;
    // Writes the value as one character, so the tests pass single digits. Being virtual, it
    // reaches an override through the member pointer given to Notify.
    virtual void Told(int value)
    {
        *m_log += m_name;
        *m_log += char('0' + value);
    }

private:
    std::string* m_log;
    char m_name;
};

// Removes a listener (itself or another) when told.
class Remover final : public Listener {
public:
    Remover(std::string* log, char name, vyk::GenericNotifier<Listener>* notifier, Listener* victim)
        : Listener(log, name), m_notifier(notifier), m_victim(victim)
    {
    }
    void Told(int value) override
    {
        // The entry is logged before the removal, so a listener that removes itself still shows
        // up.
        Listener::Told(value);
        m_notifier->RemoveListener(m_victim);
    }

private:
    vyk::GenericNotifier<Listener>* m_notifier;
    Listener* m_victim;
};

TEST(GenericNotifierTest, KeepsEachListenerOnceInOrder)
{
    std::string log;
    Listener a(&log, 'a');
    Listener b(&log, 'b');
    vyk::GenericNotifier<Listener> notifier;
    EXPECT_TRUE(notifier.AddListener(&a));
    EXPECT_TRUE(notifier.AddListener(&b));
    EXPECT_FALSE(notifier.AddListener(&a));
    EXPECT_FALSE(notifier.AddListener(nullptr));
    EXPECT_EQ(notifier.ListenerCount(), 2);
    notifier.Notify(&Listener::Told, 1);
    EXPECT_EQ(log, "a1b1");

    EXPECT_TRUE(notifier.RemoveListener(&a));
    EXPECT_FALSE(notifier.RemoveListener(&a));
    EXPECT_FALSE(notifier.HasListener(&a));
    EXPECT_TRUE(notifier.HasListener(&b));
    notifier.Notify(&Listener::Told, 2);
    EXPECT_EQ(log, "a1b1b2");
    notifier.RemoveAllListeners();
    notifier.Notify(&Listener::Told, 3);
    EXPECT_EQ(log, "a1b1b2");
}

TEST(GenericNotifierTest, AListenerRemovedWhileTheOthersAreToldIsNotTold)
{
    std::string log;
    vyk::GenericNotifier<Listener> notifier;
    Listener c(&log, 'c');
    Remover a(&log, 'a', &notifier, &c);
    Remover selfRemover(&log, 'r', &notifier, &selfRemover);
    notifier.AddListener(&selfRemover);
    notifier.AddListener(&a);
    notifier.AddListener(&c);
    notifier.Notify(&Listener::Told, 1);
    // The first listener removes itself, yet a is not skipped; a then removes c before its turn
    // comes.
    EXPECT_EQ(log, "r1a1");
    EXPECT_EQ(notifier.ListenerCount(), 1);
    // Here a asks for c's removal again, although c is no longer in the list.
    notifier.Notify(&Listener::Told, 2);
    EXPECT_EQ(log, "r1a1a2");
}

} // namespace
