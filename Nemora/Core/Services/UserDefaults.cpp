/*
 * Keeps typed settings in a JSON file through a custom QSettings format, and finds out why a save
 * failed. A change goes into the QSettings map in memory and queues a check; the check syncs and,
 * on an access error, probes the folder for the cause. The resulting message goes to the handler,
 * or waits until one is set. update() works instead on the file's present content under a lock
 * file and, when the store has a path, syncs before it returns.
 */
#include "Core/Services/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

#include "Core/Utilities/Localized.h"
#include <base/FileDescriptor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nemora {

namespace {

// The wait blocks the caller. It is shorter than the stale time, so a lock may still be too young
// to take over when the wait ends; update() then goes on without it.
constexpr int defaultsUpdateLockWaitMs = 5000;
constexpr int defaultsUpdateLockStaleMs = 10000;

// An empty or blank file counts as an empty store, not a damaged one. Returning false gives
// QSettings the FormatError that the constructor looks for. Only top-level members become keys; a
// nested object stays one value.
bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty()) return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// Registered once per process, because each registerFormat call would take another of the limited
// custom format slots.
QSettings::Format jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// Booleans are left out on purpose: integer() must refuse a stored true, and boolean() handles
// that type before it asks here.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Why a file of about `size` bytes cannot be written into `folder`: the errno
// a write there meets now (0 when it goes through). QSettings says only that
// it failed.
int writeFailureCause(const QString& folder, qint64 size) {
    const QByteArray where = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(where.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY)) return EROFS;
    std::string probe = where.toStdString() + "/.defaults-probe-XXXXXX";
    base::FileDescriptor fd(::mkostemp(probe.data(), O_CLOEXEC));
    if (!fd) return errno;
    // The probe is as large as the real file, since a nearly full disk may still take a few bytes.
    // At least one byte is written, or a size of 0 would test nothing.
    const std::string bytes(static_cast<std::size_t>(std::max<qint64>(size, 1)), ' ');
    int cause = 0;
    // A write may take only part: if 1000 of 4096 bytes go through, the next call starts at 1000
    // with 3096 left. An interrupted call is repeated from the same place.
    for (std::size_t at = 0; at < bytes.size() && cause == 0;) {
        const ssize_t wrote = ::write(fd.get(), bytes.data() + at, bytes.size() - at);
        if (wrote < 0 && errno != EINTR) cause = errno;
        if (wrote == 0) cause = ENOSPC;
        if (wrote > 0) at += static_cast<std::size_t>(wrote);
    }
    // Closing can be the first step to report a failed write, but an error already found by
    // write() is kept.
    if (fd.close() != 0 && cause == 0) cause = errno;
    ::unlink(probe.c_str());
    return cause;
}

}  // namespace

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, jsonFormat())) {
    if (settings_->status() == QSettings::FormatError) {
        // QSettings would rewrite the file from an empty map at its next
        // write; keep the user's file where they can find it instead.
        settings_.reset();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString copy = filePath + QStringLiteral(".damaged-") + stamp;
        // A second damaged file within the same second gets the suffix "-2", the next "-3", so
        // that an earlier copy is not replaced.
        for (int n = 2; QFileInfo::exists(copy); ++n) copy = filePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
        if (QFile::rename(filePath, copy)) {
            damagedFileCopy_ = copy;
            qWarning("The settings file %s could not be read; it was kept as %s and the settings start from defaults.",
                     qUtf8Printable(filePath), qUtf8Printable(copy));
        } else {
            qWarning("The settings file %s could not be read nor moved aside; settings are not saved this session.",
                     qUtf8Printable(filePath));
        }
        // The path is used again only if the rename succeeded; otherwise the unreadable file is
        // still there and a save would overwrite it.
        settings_ = std::make_unique<QSettings>(damagedFileCopy_.isEmpty() ? QString() : filePath, jsonFormat());
    }
    settings_->setFallbacksEnabled(false);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    // The store is allocated and never deleted, so its destructor does not write the last changes;
    // the routine registered below does that.
    static UserDefaults* defaults = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/nemora");
        QDir().mkpath(folder);
        auto* created = new UserDefaults(folder + QStringLiteral("/defaults.json"));
        // The store lives for the process; what the last turn changed is written at exit.
        qAddPostRoutine([] { UserDefaults::standard().synchronize(); });
        return created;
    }();
    return *defaults;
}

QString UserDefaults::filePath() const {
    return settings_->fileName();
}

void UserDefaults::synchronize() {
    settings_->sync();
    if (settings_->status() == QSettings::AccessError) noticeFailedSave();
}

// The held message is taken out before the handler runs, so it is passed on once even if the
// handler calls back in here. An empty handler leaves it waiting.
void UserDefaults::setSaveFailureHandler(std::function<void(const QString& message)> handler) {
    saveFailureHandler_ = std::move(handler);
    if (saveFailureHandler_ && untoldFailure_) saveFailureHandler_(*std::exchange(untoldFailure_, std::nullopt));
}

// Several changes in one turn share one check: the first sets the flag and the others return. The
// call is bound to settings_, so if the store is destroyed first, Qt drops the call and `this` is
// not used afterwards.
void UserDefaults::checkSavedSoon() {
    if (checkScheduled_ || filePath().isEmpty()) return;
    checkScheduled_ = true;
    // Queued behind the write QSettings posted for this change.
    QMetaObject::invokeMethod(
        settings_.get(),
        [this] {
            // Cleared before the sync, so that a change made by the failure handler can queue a
            // check of its own.
            checkScheduled_ = false;
            synchronize();
        },
        Qt::QueuedConnection);
}

void UserDefaults::noticeFailedSave() {
    // QSettings keeps its first error: one failure is told, once.
    if (failureNoticed_) return;
    failureNoticed_ = true;
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    // The size is at least 4096: a missing or 300-byte file is probed with 4096 bytes, a
    // 10000-byte one with 10000.
    const int cause = writeFailureCause(folder, std::max<qint64>(QFileInfo(path).size(), 4096));
    qWarning("The settings file %s could not be saved: %s.", qUtf8Printable(path),
             cause ? std::strerror(cause) : "the write failed though the folder takes files now");
    QString message;
    switch (cause) {
    case ENOSPC:
    case EDQUOT: message = Localized(QStringLiteral("errors.settingsNoSpace"), folder); break;
    case EROFS: message = Localized(QStringLiteral("errors.settingsReadOnly"), folder); break;
    case 0: message = Localized(QStringLiteral("errors.settingsNotSavedUnknown"), folder); break;
    default:
        message = Localized(QStringLiteral("errors.settingsNotSaved"), folder,
                            QString::fromLocal8Bit(std::strerror(cause)));
        break;
    }
    if (saveFailureHandler_) {
        saveFailureHandler_(message);
    } else {
        untoldFailure_ = message;
    }
}

bool UserDefaults::contains(const QString& key) const {
    return settings_->contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    return settings_->value(key);
}

// The type is tested first because QVariant would convert: a stored number 500 would otherwise
// come back as the text "500".
std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    const QVariant value = object(key);
    if (!isNumber(value)) return std::nullopt;
    // JSON numbers may arrive as doubles, so 3.0 is accepted as 3, while 3.5, infinities and NaN
    // give nothing.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double real = value.toDouble();
        if (!std::isfinite(real) || std::trunc(real) != real) return std::nullopt;
        return static_cast<qint64>(real);
    }
    return value.toLongLong();
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (isNumber(value)) return value.toDouble() != 0.0;
    return std::nullopt;
}

void UserDefaults::setString(const QString& key, const QString& value) {
    setObject(key, value);
}

void UserDefaults::setInteger(const QString& key, qint64 value) {
    setObject(key, QVariant::fromValue(value));
}

void UserDefaults::setBool(const QString& key, bool value) {
    setObject(key, value);
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    // QSettings writes at the next event-loop turn, once for all changes of this one.
    settings_->setValue(key, value);
    checkSavedSoon();
}

void UserDefaults::remove(const QString& key) {
    settings_->remove(key);
    checkSavedSoon();
}

// The lock is held until this function returns, so it covers reading, `change` and the final
// write; `change` should therefore be quick. Failing to get the lock is logged and does not stop
// the update.
void UserDefaults::update(const QStringList& keys, const std::function<void(QVariantMap& values)>& change) {
    const QString path = filePath();
    std::optional<QLockFile> lock;
    if (!path.isEmpty()) {
        lock.emplace(path + QStringLiteral(".update-lock"));
        // A holder that died leaves its lock behind; it is taken over once stale.
        lock->setStaleLockTime(defaultsUpdateLockStaleMs);
        if (!lock->tryLock(defaultsUpdateLockWaitMs)) {
            if (lock->error() == QLockFile::LockFailedError) {
                qWarning("The settings file %s stayed locked; updating it from what this program read.",
                         qUtf8Printable(path));
            } else {
                // No lock could be made at all: the folder takes no files.
                const int cause = writeFailureCause(QFileInfo(path).absolutePath(), 1);
                qWarning("The settings file %s could not be locked (%s); updating it from what this program read.",
                         qUtf8Printable(path), cause ? std::strerror(cause) : "cause unknown");
            }
        }
        // Our own pending changes first, so that the file is the whole truth.
        settings_->sync();
    }
    QVariantMap values;
    QSettings::SettingsMap stored;
    QFile file(path);
    // The file as it is now: QSettings may not notice a write made within the
    // same instant as its last read.
    const bool readFile = !path.isEmpty() && file.open(QIODevice::ReadOnly) && readJson(file, stored);
    // When the file was read, it alone decides: a key held in memory but absent from the file is
    // absent from `values`. Memory is used only when the file could not be read or there is no
    // path.
    for (const QString& key : keys) {
        if (readFile) {
            if (stored.contains(key)) values.insert(key, stored.value(key));
        } else if (settings_->contains(key)) {
            values.insert(key, settings_->value(key));
        }
    }
    change(values);
    // Only the requested keys are written back: with keys a and b, a value that `change` adds
    // under c is ignored, and if it erases b, b is removed from the store.
    for (const QString& key : keys) {
        if (values.contains(key)) {
            settings_->setValue(key, values.value(key));
        } else {
            settings_->remove(key);
        }
    }
    // Saves while the lock is still held, so that the next holder reads these values.
    if (!path.isEmpty()) synchronize();
}

}  // namespace nemora
