#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace nemora {

// The user defaults: a typed key-value store over QSettings, kept in a JSON
// file so that a value keeps its type (a Boolean stays a Boolean and the text
// "500" stays a text). Keys are used exactly as written. Writes reach the
// file once per event-loop turn of the store's thread, however many there
// were, and when the store goes away (the standard one: at exit); the file is
// replaced atomically.
//
// A file that cannot be read is never overwritten: it is moved aside
// ("<name>.damaged-<time>" beside it) and the store starts from defaults.
//
// A write that fails (a full or read-only disk) is logged with its cause and
// told once to the save-failure handler; the values stay in memory and are
// written again with the next change and at exit.
class UserDefaults {
public:
    // A store on the given file (tests pass a temporary one).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The application's store, in the user's configuration folder.
    static UserDefaults& standard();

    QString filePath() const;

    // Writes pending changes now.
    void synchronize();

    // Receives, once, the user's text for the first write that failed, with
    // its cause; at once when one has failed already and was not told.
    void setSaveFailureHandler(std::function<void(const QString& message)> handler);

    bool contains(const QString& key) const;
    // The stored value as it is (invalid when absent).
    QVariant object(const QString& key) const;

    // Typed reads: nothing when absent or of another type.
    std::optional<QString> string(const QString& key) const;
    // Whole numbers (also a real without a fraction); not texts or Booleans.
    std::optional<qint64> integer(const QString& key) const;
    // Booleans, and numbers (non-zero is true); not texts.
    std::optional<bool> boolean(const QString& key) const;
    // false when absent or not convertible.
    bool boolValue(const QString& key) const { return boolean(key).value_or(false); }

    void setString(const QString& key, const QString& value);
    void setInteger(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    // Stores any value as is (tests use it to plant values of the wrong type).
    void setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Read-modify-write of `keys` against the file itself, under a lock that
    // every update of the file takes, in any process: `values` holds what the
    // file stores for the keys now (absent keys absent), also what another
    // process wrote since this store read it; what `change` leaves there is
    // written at once (a key it drops is removed). For values that several
    // running programs change, where the last whole write must not win.
    void update(const QStringList& keys, const std::function<void(QVariantMap& values)>& change);

private:
    // Runs after the write QSettings makes at the end of this turn.
    void checkSavedSoon();
    void noticeFailedSave();

    std::unique_ptr<QSettings> settings_;
    QString damagedFileCopy_;
    bool checkScheduled_ = false;
    bool failureNoticed_ = false;
    std::optional<QString> untoldFailure_;
    std::function<void(const QString& message)> saveFailureHandler_;
};

}  // namespace nemora
