/*
 * Pins down how events travel from a sender to handlers and streams. Handlers have run by the time
 * send returns, while a stream keeps events until its reader takes them, and both count as
 * registrations on the same publisher. Each test builds its own publisher, registers listeners,
 * sends numbered or named commits and compares the texts that come out. The later tests turn to
 * lifetime and threads: cancelling from inside a handler, waking a blocked reader, destroying
 * captures that call back, and subscribing while another thread sends.
 */
#include <kelvane/GitRepository/GitEventPublisher.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace git_event_publisher_tests {

using namespace kelvane;

namespace {

GitEvent committed(const std::string& hash) { return GitEvent{GitEvent::Committed{hash}}; }

// An event of another case becomes its case name in angle brackets, for example
// "<allFilesStaged>", so it stays visible in the compared lists instead of being dropped.
std::string hashOf(const GitEvent& event) {
    const auto* value = event.as<GitEvent::Committed>();
    return value ? value->hash : std::string("<") + event.caseName() + ">";
}

// Takes what is already waiting and stops at the first empty answer, so it returns even on a
// stream that is still open. The events are consumed: a second drain would not give them again.
std::vector<std::string> drain(AsyncStream<GitEvent>& stream) {
    std::vector<std::string> hashes;
    while (auto event = stream.tryNext()) hashes.push_back(hashOf(*event));
    return hashes;
}

}  // namespace

TEST(GitEventPublisherTest, HandlersAndStreamsGetEveryEventInRegistrationAndSendingOrder) {
    auto publisher = GitEventPublisher::create();
    // This event must appear in none of the lists below: there is no replay for listeners that
    // register later.
    publisher->send(committed("before anyone listens"));

    std::vector<std::string> calls;
    auto first = publisher->observe([&](const GitEvent& event) { calls.push_back("first " + hashOf(event)); });
    auto stream1 = publisher->subscribe();
    auto second = publisher->observe([&](const GitEvent& event) { calls.push_back("second " + hashOf(event)); });
    auto stream2 = publisher->subscribe();
    // Two handlers and two streams; both kinds are counted alike.
    EXPECT_EQ(publisher->registrationCount(), 4u);

    publisher->send(committed("a"));
    publisher->send(GitEvent{GitEvent::AllFilesStaged{}});
    // Created after two events: sees only what comes next.
    auto late = publisher->subscribe();
    publisher->send(committed("b"));

    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "second a", "first <allFilesStaged>",
                                               "second <allFilesStaged>", "first b", "second b"}));
    const std::vector<std::string> all{"a", "<allFilesStaged>", "b"};
    EXPECT_EQ(drain(stream1), all);
    EXPECT_EQ(drain(stream2), all);
    EXPECT_EQ(drain(late), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(stream1.isFinished()) << "a subscription never finishes by itself";
}

TEST(GitEventPublisherTest, ChangesMadeByAHandlerDuringDeliveryTakeEffectFromTheNextEvent) {
    auto publisher = GitEventPublisher::create();
    std::vector<std::string> calls;
    // Declared before the handler exists because the handler captures it by reference. It is
    // assigned when observe returns, which is before the first send, so the handler finds a usable
    // registration to cancel.
    GitEventPublisher::Observation self;
    self = publisher->observe([&](const GitEvent& event) {
        calls.push_back("cancels itself " + hashOf(event));
        self.cancel();
        // The returned observation is thrown away, yet the handler goes on receiving events.
        // Unlike a stream, a handler is not unregistered by dropping what was returned for it.
        publisher->observe([&](const GitEvent& later) { calls.push_back("added " + hashOf(later)); });
    });
    publisher->observe([&](const GitEvent& event) { calls.push_back("after " + hashOf(event)); });

    publisher->send(committed("1"));
    publisher->send(committed("2"));

    // During event 1 the first handler removes itself and adds another, but the delivery under way
    // still goes on to "after" and does not reach the new one. Event 2 then finds "after" and
    // "added", in the order they were registered.
    EXPECT_EQ(calls, (std::vector<std::string>{"cancels itself 1", "after 1", "after 2", "added 2"}));
    self.cancel();  // removing what is gone does nothing
    EXPECT_EQ(publisher->registrationCount(), 2u);
}

TEST(GitEventPublisherTest, AStreamThatIsDroppedOrCancelledUnregisters) {
    auto publisher = GitEventPublisher::create();
    publisher->send(committed("nobody listens"));  // no registrations: nothing happens

    { auto dropped = publisher->subscribe(); }
    EXPECT_EQ(publisher->registrationCount(), 0u);

    // A consumer waiting on another thread is woken by the cancellation.
    auto waited = publisher->subscribe();
    // Starts with a value, so that an empty result can only come from next() and not from a
    // consumer that never assigned it.
    std::optional<GitEvent> received = committed("unset");
    std::thread consumer([&] { received = waited.next(); });
    // The consumer may not have reached next() yet when this runs. Both orders must end the same
    // way: cancelled first or waiting first, next() returns empty and join does not hang.
    waited.cancel();
    consumer.join();
    EXPECT_FALSE(received.has_value());
    EXPECT_EQ(publisher->registrationCount(), 0u);
    publisher->send(committed("after"));
    EXPECT_FALSE(waited.tryNext().has_value());

    // A stream that outlives everything else keeps the publisher, not the other way round.
    std::weak_ptr<GitEventPublisher> weak = publisher;
    // The stream holds a strong reference, so resetting the last outside pointer leaves the
    // publisher alive until the stream is cancelled.
    auto survivor = publisher->subscribe();
    publisher.reset();
    EXPECT_FALSE(weak.expired());
    survivor.cancel();
    EXPECT_TRUE(weak.expired());
}

// A handler may own things whose destruction reaches the publisher again
// (here: a stream whose end cancels another registration). Removing it must
// not do that under the publisher's lock.
TEST(GitEventPublisherTest, RemovingAHandlerWhoseCapturesCallBackIntoThePublisherDoesNotDeadlock) {
    auto publisher = GitEventPublisher::create();
    auto other = publisher->observe([](const GitEvent&) {});
    GitEventPublisher::Observation owner;
    // Lives outside the block below so that it survives it. The block's own continuation dies at
    // the closing brace, which leaves the copy inside the handler as the last one.
    std::optional<AsyncStream<int>> stream;
    {
        auto [values, continuation] = AsyncStream<int>::makeStream();
        continuation.onTermination([other](auto) { other.cancel(); });
        owner = publisher->observe([continuation](const GitEvent&) { continuation.yield(1); });
        stream.emplace(std::move(values));
    }
    publisher->send(committed("x"));
    EXPECT_EQ(stream->tryNext(), std::optional<int>(1));

    // The handler holds the last producer side: removing it ends the stream,
    // whose termination removes the other registration.
    owner.cancel();
    EXPECT_TRUE(stream->isFinished());
    EXPECT_EQ(publisher->registrationCount(), 0u);
}

TEST(GitEventPublisherTest, ConcurrentSubscribersSeeAnUnbrokenRunOfEventsInSendingOrder) {
    auto publisher = GitEventPublisher::create();
    constexpr int eventCount = 3000;
    constexpr int subscriberCount = 4;
    std::atomic<bool> sending = true;
    std::atomic<int> ready = 0, finished = 0, checkedRuns = 0;
    std::vector<std::thread> subscribers;
    for (int t = 0; t < subscriberCount; ++t) {
        subscribers.emplace_back([&] {
            ++ready;
            while (sending) {
                // Each stream reads a short run, then is dropped mid-flow.
                auto stream = publisher->subscribe();
                std::vector<int> seen;
                // A run ends after 20 events, so each thread subscribes again and again while
                // sending goes on. The "end" check has to come before std::stoi, which throws on
                // text that is not a number.
                while (seen.size() < 20) {
                    std::optional<GitEvent> event = stream.next();
                    if (!event || hashOf(*event) == "end") break;
                    seen.push_back(std::stoi(hashOf(*event)));
                }
                for (std::size_t k = 1; k < seen.size(); ++k) ASSERT_EQ(seen[k], seen[k - 1] + 1);
                // A run of one event says nothing about order, so only longer runs count. The
                // final check on this counter keeps the test from passing without having compared
                // anything.
                if (seen.size() > 1) ++checkedRuns;
            }
            ++finished;
        });
    }
    while (ready != subscriberCount || publisher->registrationCount() < subscriberCount) std::this_thread::yield();
    for (int i = 0; i < eventCount; ++i) publisher->send(committed(std::to_string(i)));
    // Cleared before the "end" events go out, so a reader woken by one of them finds the flag down
    // and leaves its loop. One "end" would not do: a thread that had just seen the flag up may
    // subscribe after it and wait for another.
    sending = false;
    // Wakes every reader still waiting, including one that subscribed late.
    while (finished != subscriberCount) publisher->send(committed("end"));
    for (auto& thread : subscribers) thread.join();
    EXPECT_GT(checkedRuns.load(), 0);
    EXPECT_EQ(publisher->registrationCount(), 0u);
}

}  // namespace git_event_publisher_tests
