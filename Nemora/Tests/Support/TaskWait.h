#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace nemora::testing {

// Runs the event loop until `task` finishes and returns its value or rethrows
// its exception. Unlike QCoro::waitFor it does not hang when the task throws,
// and it gives up (throwing) after `timeout`.
template <typename T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    auto catching = [](QCoro::Task<T> inner, std::shared_ptr<State> shared) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
            } else {
                shared->value.emplace(co_await inner);
            }
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        if (shared->loop) shared->loop->quit();
    };
    QCoro::Task<void> waiter = catching(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!state->done) throw std::runtime_error("the task did not finish in time");
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

// Processes events until `condition` holds or `timeout` passes; returns the
// condition's final value. Between events the thread sleeps rather than
// spinning, so the threads and programs waited for keep the processor; a
// tick every few milliseconds wakes it to look again, for a condition that
// changes without an event.
inline bool processEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    tick.start(2);
    while (!condition()) {
        if (elapsed.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets every event already queued (and those they queue) run.
inline void drainEvents(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace nemora::testing
