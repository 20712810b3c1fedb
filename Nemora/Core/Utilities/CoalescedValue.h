#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace nemora {

// A value derived from other state (a filtered list, a count): however often
// its inputs change within one event-loop turn, it is recomputed at most once,
// on a later turn, and `publish` runs only when the result differs from the
// value held. Lives on the GUI thread, inside the object it belongs to
// (`context`); nothing runs after that object is gone.
//
//   CoalescedValue<QStringList> visible_{this, [this] { return filter(all_); },
//                                        [this](const QStringList&) { emit visibleChanged(); }};
//   void setAll(QStringList all) { all_ = std::move(all); visible_.invalidate(); }
template <typename T>
class CoalescedValue {
public:
    CoalescedValue(QObject* context, std::function<T()> compute, std::function<void(const T&)> publish, T initial = T())
        : state_(std::make_shared<State>()) {
        state_->context = context;
        state_->compute = std::move(compute);
        state_->publish = std::move(publish);
        state_->value = std::move(initial);
    }

    CoalescedValue(const CoalescedValue&) = delete;
    CoalescedValue& operator=(const CoalescedValue&) = delete;

    // Schedules one recomputation on a later event-loop turn.
    void invalidate() {
        if (state_->scheduled) return;
        state_->scheduled = true;
        std::weak_ptr<State> weak = state_;
        QObject* target = state_->context ? state_->context.data() : QCoreApplication::instance();
        QMetaObject::invokeMethod(
            target,
            [weak] {
                if (auto state = weak.lock()) recompute(*state);
            },
            Qt::QueuedConnection);
    }

    // Recomputes now when a recomputation is pending (for readers that need
    // the fresh value within the same turn).
    void flush() {
        if (state_->scheduled) recompute(*state_);
    }

    // For publishers that describe the change (rows put in or taken out):
    // called in place of `publish` with the value replaced and the new one.
    void setChangePublisher(std::function<void(const T& previous, const T& current)> publish) {
        state_->publishChange = std::move(publish);
    }

    const T& value() const { return state_->value; }

private:
    struct State {
        QPointer<QObject> context;
        std::function<T()> compute;
        std::function<void(const T&)> publish;
        std::function<void(const T&, const T&)> publishChange;
        T value;
        bool scheduled = false;
    };

    static void recompute(State& state) {
        if (!state.scheduled) return;
        state.scheduled = false;
        T next = state.compute();
        if (next == state.value) return;
        T previous = std::exchange(state.value, std::move(next));
        if (state.publishChange) {
            state.publishChange(previous, state.value);
        } else if (state.publish) {
            state.publish(state.value);
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace nemora
