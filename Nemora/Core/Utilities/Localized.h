#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <concepts>
#include <string>
#include <string_view>
#include <variant>

namespace nemora {

// One formatting argument of a localised text: a text or a number.
class LocalizedArgument {
public:
    LocalizedArgument(const QString& text) : value_(text) {}
    LocalizedArgument(const char* text) : value_(QString::fromUtf8(text)) {}
    LocalizedArgument(const std::string& text) : value_(QString::fromStdString(text)) {}
    LocalizedArgument(std::string_view text)
        : value_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {}
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char>)
    LocalizedArgument(Integer number) : value_(static_cast<qint64>(number)) {}
    template <std::floating_point Real>
    LocalizedArgument(Real number) : value_(static_cast<double>(number)) {}

    using Value = std::variant<QString, qint64, double>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

// A text handed to the view layer as a key whose content is the finished text.
// The key and the arguments' texts stay with it, so that callers can tell
// which text was chosen without depending on its wording.
struct TextKey {
    QString content;
    QString key;
    QStringList arguments;
    friend bool operator==(const TextKey&, const TextKey&) = default;
};

// An argument as it appears in a formatted text, under the user's locale.
QString localizedArgumentText(const LocalizedArgument& argument);

// The table text for `key` (the key itself when the table lacks it).
QString localizedFormat(const QString& key);

// Formats printf-style table texts: "%@" and "%s" take a text, the integer
// conversions ("%d", "%ld", "%lld", "%u", "%x", ...) a number, "%f"/"%g" a real,
// "%%" is a percent sign; positional forms such as "%2$@" are honoured.
// Locale-dependent conversions (reals) use `locale`.
QString formatLocalized(const QString& format, const QList<LocalizedArgument>& arguments,
                        const QLocale& locale = QLocale());

// Looks `key` up in the string table and formats it with `arguments`, under
// the user's locale. A missing key shows the key. Formatting runs also without
// arguments, so table texts write a literal percent sign as "%%".
template <typename... Arguments>
QString Localized(const QString& key, const Arguments&... arguments) {
    return formatLocalized(localizedFormat(key), QList<LocalizedArgument>{LocalizedArgument(arguments)...});
}

template <typename... Arguments>
TextKey LocalizedKey(const QString& key, const Arguments&... arguments) {
    return TextKey{Localized(key, arguments...), key, QStringList{localizedArgumentText(LocalizedArgument(arguments))...}};
}

}  // namespace nemora
