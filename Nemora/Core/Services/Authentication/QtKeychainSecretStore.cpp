#include "Core/Services/Authentication/QtKeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace nemora {

namespace {

// The thread every keychain job is created on. Qt6Keychain keeps a
// process-wide job queue object that lives on the thread of its first use and
// learns of finished jobs through queued signals, so all jobs must start on
// one thread whose event loop keeps running.
class KeychainThread {
public:
    static KeychainThread& shared() {
        static KeychainThread* instance = [] {
            auto* created = new KeychainThread();
            // Stop the loop before the application object goes away.
            qAddPostRoutine([] { KeychainThread::shared().stop(); });
            return created;
        }();
        return *instance;
    }

    // Runs `work` on the thread; false when the thread is gone.
    bool post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (!context_) return false;
        return QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
    }

private:
    KeychainThread() {
        thread_ = new QThread();
        thread_->setObjectName(QStringLiteral("KeychainThread"));
        context_ = new QObject();
        context_->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
        thread_->start();
    }

    void stop() {
        QThread* thread = nullptr;
        {
            std::lock_guard lock(mutex_);
            thread = thread_;
            thread_ = nullptr;
            context_ = nullptr;
        }
        if (!thread) return;
        thread->quit();
        thread->wait();
        delete thread;
    }

    std::mutex mutex_;
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
};

std::int32_t statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError: return SecretStore::statusSuccess;
    case QKeychain::EntryNotFound: return SecretStore::statusItemNotFound;
    case QKeychain::NoBackendAvailable: return SecretStore::statusNotAvailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return SecretStore::statusAuthFailed;
    default: return SecretStore::statusFailure;
    }
}

struct Outcome {
    std::int32_t status = SecretStore::statusFailure;
    QByteArray data;
};

// Creates the job on the keychain thread, starts it and waits for its end.
Outcome runJob(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    const bool posted = KeychainThread::shared().post([makeJob = std::move(makeJob), promise] {
        QKeychain::Job* job = makeJob();
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* finished) {
            Outcome outcome;
            outcome.status = statusOf(finished->error());
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) outcome.data = read->binaryData();
            promise->set_value(std::move(outcome));
        });
        job->start();
    });
    if (!posted) return Outcome{SecretStore::statusNotAvailable, {}};
    if (future.wait_for(timeout) != std::future_status::ready) return Outcome{SecretStore::statusFailure, {}};
    return future.get();
}

}  // namespace

QtKeychainSecretStore::QtKeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

std::int32_t QtKeychainSecretStore::write(const QString& account, const QByteArray& data) {
    const QString service = service_;
    return runJob(
               [service, account, data]() -> QKeychain::Job* {
                   auto* job = new QKeychain::WritePasswordJob(service);
                   job->setKey(account);
                   job->setBinaryData(data);
                   return job;
               },
               timeout_)
        .status;
}

SecretStore::ReadResult QtKeychainSecretStore::read(const QString& account) {
    const QString service = service_;
    Outcome outcome = runJob(
        [service, account]() -> QKeychain::Job* {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        timeout_);
    ReadResult result;
    result.status = outcome.status;
    if (outcome.status == statusSuccess) result.data = std::move(outcome.data);
    return result;
}

std::int32_t QtKeychainSecretStore::remove(const QString& account) {
    const QString service = service_;
    return runJob(
               [service, account]() -> QKeychain::Job* {
                   auto* job = new QKeychain::DeletePasswordJob(service);
                   job->setKey(account);
                   return job;
               },
               timeout_)
        .status;
}

}  // namespace nemora
