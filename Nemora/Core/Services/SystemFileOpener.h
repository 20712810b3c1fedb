#pragma once

#include "Core/Services/FileOpening.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace nemora {

class AppSettings;

// Opens files in the editor chosen in the settings (each path its own run;
// a desktop entry by its Exec line, another program with
// the path as the only argument; never a shell), else with the default
// handler; reveals them through the desktop's file manager over D-Bus, else
// by opening their folders. A desktop entry that would take the file inside
// one of its arguments is refused (editorRefused) and the default handler
// opens the file.
class SystemFileOpener : public QObject, public FileOpening {
    Q_OBJECT

public:
    // Starts `program` detached with `arguments`; false when it could not start.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit SystemFileOpener(AppSettings& settings, QObject* parent = nullptr);
    SystemFileOpener(AppSettings& settings, QDBusConnection bus, Launcher launcher, QObject* parent = nullptr);

    void open(const QStringList& paths) override;
    void reveal(const QStringList& paths) override;

signals:
    // The editor's entry was refused; `message` says why, for the user.
    void editorRefused(const QString& message);
    // A reveal was answered, by the file manager or by the folder fallback.
    void revealHandled();

private:
    void openFolders(const QStringList& paths);

    AppSettings& settings_;
    QDBusConnection bus_;
    Launcher launcher_;
};

}  // namespace nemora
