#pragma once

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/AppActivationMonitor.h"
#include "Core/Services/Settings/AppSettings.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <utility>
#include <vector>

namespace nemora::testing {

// Plays the application shell around repository sessions, as tests need it
// before the real one exists: the newest open wins, a failed open is dropped
// without a shutdown, activation resumes and pauses the automatic fetch, and
// a changed interval setting reaches the current session.
class SessionShell {
public:
    SessionShell(AppSettings& settings, ErrorReporting& alerts, AnalyticsReporting& analytics, CrashReporting& crashes,
                 Clock& clock)
        : settings_(settings), alerts_(alerts), analytics_(analytics), crashes_(crashes), clock_(clock) {
        auto& activation = AppActivationMonitor::shared();
        QObject::connect(&activation, &AppActivationMonitor::isActiveChanged, &receiver_, [this] {
            if (!current_) return;
            if (AppActivationMonitor::shared().isActive()) {
                current_->resumeAutoFetch(settings_.autoFetchInterval());
            } else {
                current_->pauseAutoFetch();
            }
        });
        QObject::connect(&settings_, &AppSettings::autoFetchIntervalChanged, &receiver_, [this] {
            if (current_) current_->updateAutoFetchInterval(settings_.autoFetchInterval());
        });
    }

    ~SessionShell() { close(); }

    // Throws what the session's start threw.
    QCoro::Task<void> open(std::unique_ptr<RepositoryContext> context) {
        const int request = ++openRequest_;
        auto session = std::make_unique<RepositorySession>(std::move(context), alerts_, analytics_, crashes_,
                                                           [this] { ++signInRequests; }, clock_);
        auto* opening = session.get();
        opening_.push_back(std::move(session));
        auto starting = opening->start(settings_.commitLimit(), settings_.autoFetchInterval());
        try {
            co_await std::move(starting);
        } catch (...) {
            // Dropped without a shutdown.
            release(opening);
            throw;
        }
        auto started = release(opening);
        if (request != openRequest_) {
            started->shutdown();
            superseded.push_back(std::move(started));
            co_return;
        }
        if (current_) {
            current_->shutdown();
            replaced.push_back(std::move(current_));
        }
        current_ = std::move(started);
    }

    void close() {
        if (!current_) return;
        current_->shutdown();
        replaced.push_back(std::move(current_));
    }

    RepositorySession* current() const { return current_.get(); }

    // Kept for inspection: shut down by the shell, never current again.
    std::vector<std::unique_ptr<RepositorySession>> superseded;
    std::vector<std::unique_ptr<RepositorySession>> replaced;
    int signInRequests = 0;

private:
    std::unique_ptr<RepositorySession> release(RepositorySession* session) {
        for (auto it = opening_.begin(); it != opening_.end(); ++it) {
            if (it->get() != session) continue;
            auto owned = std::move(*it);
            opening_.erase(it);
            return owned;
        }
        return nullptr;
    }

    AppSettings& settings_;
    ErrorReporting& alerts_;
    AnalyticsReporting& analytics_;
    CrashReporting& crashes_;
    Clock& clock_;
    QObject receiver_;
    std::vector<std::unique_ptr<RepositorySession>> opening_;
    std::unique_ptr<RepositorySession> current_;
    int openRequest_ = 0;
};

}  // namespace nemora::testing
