#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace nemora {

// An asynchronous mutual-exclusion gate on the GUI thread: operations run one
// at a time, waiting callers are admitted in arrival order, and the gate is
// handed on (or freed) whether the operation returned or threw. Must outlive
// the operations it runs.
class SerialGate {
public:
    SerialGate() = default;
    SerialGate(const SerialGate&) = delete;
    SerialGate& operator=(const SerialGate&) = delete;

    // `operation` returns a QCoro::Task<T>; the result is that task's value.
    template <typename Operation>
    auto run(Operation operation) -> std::invoke_result_t<Operation&> {
        using Value = typename std::invoke_result_t<Operation&>::value_type;
        Acquire acquire{this};
        co_await acquire;
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Value>) {
            try {
                co_await operation();
            } catch (...) {
                failure = std::current_exception();
            }
            release();
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<Value> value;
            try {
                value.emplace(co_await operation());
            } catch (...) {
                failure = std::current_exception();
            }
            release();
            if (failure) std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    bool isBusy() const { return isBusy_; }

private:
    struct Acquire {
        SerialGate* gate;
        bool await_ready() const noexcept {
            if (gate->isBusy_) return false;
            gate->isBusy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) const { gate->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    // Hands the gate to the first waiter (it stays busy) or frees it.
    void release();

    bool isBusy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace nemora
