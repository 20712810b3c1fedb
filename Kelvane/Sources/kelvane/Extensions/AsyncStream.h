#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kelvane {

// An unbounded, thread-safe stream of values from one producer side to one
// consumer. It ends when the producer finishes it (normally or with an error)
// or when the consumer cancels it.
//
//   auto [stream, continuation] = AsyncStream<int>::makeStream();
//   producer thread:  continuation.yield(1); continuation.finish();
//   consumer thread:  while (auto value = stream.next()) use(*value);
//
// The producer side is copyable; when the last copy goes away without
// finishing, the stream finishes normally so a consumer never waits forever.
// The consumer side is move-only; destroying it cancels the stream.
template <typename T>
class AsyncStream {
public:
    enum class Termination { finished, cancelled };

private:
    struct State {
        std::mutex mutex;
        std::condition_variable available;
        std::deque<T> buffer;
        std::exception_ptr error;
        bool finished = false;
        bool cancelled = false;
        std::function<void(Termination)> onTermination;

        // Ends the stream once; returns the termination callback to run
        // outside the lock.
        std::function<void(Termination)> terminate(std::unique_lock<std::mutex>& lock, bool cancel,
                                                   std::exception_ptr failure) {
            if (finished) return {};
            finished = true;
            if (cancel) {
                cancelled = true;
                buffer.clear();
            } else {
                error = std::move(failure);
            }
            auto callback = std::move(onTermination);
            onTermination = nullptr;
            lock.unlock();
            available.notify_all();
            return callback;
        }
    };

    // Finishes the stream when the last producer copy is gone.
    struct ProducerHandle {
        std::shared_ptr<State> state;
        explicit ProducerHandle(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~ProducerHandle() {
            std::unique_lock lock(state->mutex);
            if (auto callback = state->terminate(lock, false, nullptr)) callback(Termination::finished);
        }
        ProducerHandle(const ProducerHandle&) = delete;
        ProducerHandle& operator=(const ProducerHandle&) = delete;
    };

public:
    // The producer side.
    class Continuation {
    public:
        // Appends a value; false (and the value dropped) when the stream has
        // already ended or its consumer cancelled it.
        bool yield(T value) const {
            State& s = state();
            {
                std::lock_guard lock(s.mutex);
                if (s.finished) return false;
                s.buffer.push_back(std::move(value));
            }
            s.available.notify_one();
            return true;
        }

        // Appends several values at once, waking the consumer once.
        bool yieldAll(std::vector<T> values) const {
            State& s = state();
            {
                std::lock_guard lock(s.mutex);
                if (s.finished) return false;
                for (auto& value : values) s.buffer.push_back(std::move(value));
            }
            s.available.notify_one();
            return true;
        }

        // Ends the stream after the values already buffered. Later calls do nothing.
        void finish() const { end(nullptr); }

        // Ends the stream after the buffered values; the consumer's next()
        // then throws `error` once.
        void finish(std::exception_ptr error) const { end(std::move(error)); }

        // True once the consumer has cancelled the stream (or dropped it).
        bool isCancelled() const {
            State& s = state();
            std::lock_guard lock(s.mutex);
            return s.cancelled;
        }

        // Runs once when the stream ends, on the thread that ends it; at once
        // when it has already ended. A later call replaces an earlier callback.
        // The callback must not hold a copy of this continuation (that copy
        // would keep an unfinished stream alive).
        void onTermination(std::function<void(Termination)> callback) const {
            State& s = state();
            std::unique_lock lock(s.mutex);
            if (!s.finished) {
                s.onTermination = std::move(callback);
                return;
            }
            Termination how = s.cancelled ? Termination::cancelled : Termination::finished;
            lock.unlock();
            callback(how);
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<ProducerHandle> handle) : handle_(std::move(handle)) {}
        State& state() const { return *handle_->state; }
        void end(std::exception_ptr error) const {
            State& s = state();
            std::unique_lock lock(s.mutex);
            if (auto callback = s.terminate(lock, false, std::move(error))) callback(Termination::finished);
        }

        std::shared_ptr<ProducerHandle> handle_;
    };

    static std::pair<AsyncStream, Continuation> makeStream() {
        auto state = std::make_shared<State>();
        AsyncStream stream(state);
        Continuation continuation(std::make_shared<ProducerHandle>(std::move(state)));
        return {std::move(stream), std::move(continuation)};
    }

    AsyncStream(AsyncStream&& other) noexcept : state_(std::move(other.state_)) {}
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { cancel(); }

    // Waits for the next value. Returns nothing at the end of the stream or
    // after cancel(); when the producer finished with an error, that error is
    // thrown once, after every buffered value.
    std::optional<T> next() {
        if (!state_) return std::nullopt;
        State& s = *state_;
        std::unique_lock lock(s.mutex);
        s.available.wait(lock, [&] { return !s.buffer.empty() || s.finished; });
        return take(lock);
    }

    // Like next() but never waits; `std::nullopt` also while nothing has arrived.
    // Use isFinished() to tell the two apart.
    std::optional<T> tryNext() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        return take(lock);
    }

    // True when nothing more will come out of next().
    bool isFinished() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->finished && state_->buffer.empty() && !state_->error;
    }

    // Stops consuming: buffered values are dropped, a waiting next() returns
    // nothing, and the producer sees isCancelled(). Safe from any thread while
    // another thread waits in next(). Does nothing after the stream ended.
    void cancel() {
        if (!state_) return;
        std::unique_lock lock(state_->mutex);
        if (auto callback = state_->terminate(lock, true, nullptr)) callback(Termination::cancelled);
    }

private:
    explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<T> take(std::unique_lock<std::mutex>& lock) {
        State& s = *state_;
        if (!s.buffer.empty()) {
            std::optional<T> value(std::move(s.buffer.front()));
            s.buffer.pop_front();
            return value;
        }
        if (s.finished && s.error) {
            std::exception_ptr error = std::move(s.error);
            s.error = nullptr;
            lock.unlock();
            std::rethrow_exception(error);
        }
        return std::nullopt;
    }

    std::shared_ptr<State> state_;
};

}  // namespace kelvane
