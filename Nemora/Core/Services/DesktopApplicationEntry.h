#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nemora {

// An application's desktop entry (a ".desktop" file): the name it shows and
// how it is started. Only the "[Desktop Entry]" group is read.
class DesktopApplicationEntry {
public:
    static bool isEntryPath(const QString& path);

    // Nothing when the file cannot be read or has no Exec line.
    static std::optional<DesktopApplicationEntry> read(const QString& path);

    const QString& name() const { return name_; }
    const QString& exec() const { return exec_; }

    // The program and its arguments for opening `file`: the Exec line split
    // by its quoting rules, each file or URL field code replaced by the file
    // (appended when the line has none), other field codes dropped. The file
    // is always an argument of its own: a file code inside a quoted argument
    // (as in `sh -c "edit %f"`, where a shell would read the name) or joined
    // to other text is refused, with the reason for the user in `refusal`.
    // Nothing when the line is malformed or refused. The result is run
    // directly, never by a shell.
    std::optional<QStringList> commandLine(const QString& file, QString* refusal = nullptr) const;


private:
    struct ExecArgument {
        QString text;
        bool quoted = false;
    };
    static std::optional<QList<ExecArgument>> splitExecArguments(const QString& exec);

    QString path_;
    QString name_;
    QString exec_;
    QString icon_;
};

}  // namespace nemora
