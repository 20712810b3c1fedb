#include "Core/Utilities/Localized.h"

#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace nemora {

namespace {

QHash<QString, QString> loadStringTable() {
    registerBundleResources();
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/nemora/Localizable.json"));
    if (!file.open(QIODevice::ReadOnly)) return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) table.insert(it.key(), it.value().toString());
    }
    return table;
}

const QHash<QString, QString>& stringTable() {
    static const QHash<QString, QString> table = loadStringTable();
    return table;
}

QString argumentAsText(const LocalizedArgument& argument, const QLocale& locale) {
    return std::visit(
        [&](const auto& value) -> QString {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, QString>) {
                return value;
            } else if constexpr (std::is_same_v<V, qint64>) {
                return QString::number(value);
            } else {
                return locale.toString(value, 'g', QLocale::FloatingPointShortest);
            }
        },
        argument.value());
}

qint64 argumentAsInteger(const LocalizedArgument& argument) {
    return std::visit(
        [](const auto& value) -> qint64 {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, QString>) {
                return value.toLongLong();
            } else {
                return static_cast<qint64>(value);
            }
        },
        argument.value());
}

double argumentAsReal(const LocalizedArgument& argument) {
    return std::visit(
        [](const auto& value) -> double {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, QString>) {
                return value.toDouble();
            } else {
                return static_cast<double>(value);
            }
        },
        argument.value());
}

QString padded(QString text, int width, bool leftAlign, bool zeroPad) {
    if (width <= text.size()) return text;
    const auto fill = width - text.size();
    if (leftAlign) return text + QString(fill, QLatin1Char(' '));
    if (zeroPad) {
        const bool negative = text.startsWith(QLatin1Char('-'));
        return (negative ? QStringLiteral("-") : QString()) + QString(fill, QLatin1Char('0')) +
               text.mid(negative ? 1 : 0);
    }
    return QString(fill, QLatin1Char(' ')) + text;
}

int readNumber(const QString& text, qsizetype& i) {
    int number = 0;
    while (i < text.size() && text[i].isDigit()) {
        number = number * 10 + text[i].digitValue();
        ++i;
    }
    return number;
}

}  // namespace

QString localizedArgumentText(const LocalizedArgument& argument) { return argumentAsText(argument, QLocale()); }

QString localizedFormat(const QString& key) {
    const auto& table = stringTable();
    const auto found = table.constFind(key);
    return found == table.constEnd() ? key : found.value();
}

QString formatLocalized(const QString& format, const QList<LocalizedArgument>& arguments, const QLocale& locale) {
    QLocale numberLocale = locale;
    numberLocale.setNumberOptions(QLocale::OmitGroupSeparator);

    QString result;
    result.reserve(format.size());
    qsizetype nextArgument = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            result.append(c);
            ++i;
            continue;
        }
        const qsizetype start = i++;
        if (i < format.size() && format[i] == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        // Optional position "N$".
        qsizetype position = -1;
        {
            qsizetype probe = i;
            const int number = readNumber(format, probe);
            if (probe > i && probe < format.size() && format[probe] == QLatin1Char('$') && number > 0) {
                position = number - 1;
                i = probe + 1;
            }
        }
        bool leftAlign = false, zeroPad = false, plusSign = false;
        while (i < format.size() && QStringLiteral("-+ 0#'").contains(format[i])) {
            if (format[i] == QLatin1Char('-')) leftAlign = true;
            if (format[i] == QLatin1Char('0')) zeroPad = true;
            if (format[i] == QLatin1Char('+')) plusSign = true;
            ++i;
        }
        const int width = readNumber(format, i);
        int precision = -1;
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            ++i;
            precision = readNumber(format, i);
        }
        while (i < format.size() && QStringLiteral("hlqLzjt").contains(format[i])) ++i;
        if (i >= format.size()) {
            // A lone or unfinished specifier stays as written.
            result.append(format.mid(start));
            break;
        }
        const QChar conversion = format[i++];
        const QString known = QStringLiteral("@sdiuxXofFeEgGc");
        if (!known.contains(conversion)) {
            result.append(format.mid(start, i - start));
            continue;
        }
        const qsizetype index = position >= 0 ? position : nextArgument++;
        if (index >= arguments.size()) continue;  // a missing argument formats as nothing
        const LocalizedArgument& argument = arguments[index];

        QString piece;
        switch (conversion.toLatin1()) {
        case '@':
        case 's':
            piece = argumentAsText(argument, numberLocale);
            if (precision >= 0) piece.truncate(precision);
            break;
        case 'd':
        case 'i':
        case 'u': {
            const qint64 value = argumentAsInteger(argument);
            piece = QString::number(value);
            if (plusSign && value >= 0) piece.prepend(QLatin1Char('+'));
            break;
        }
        case 'x':
            piece = QString::number(static_cast<quint64>(argumentAsInteger(argument)), 16);
            break;
        case 'X':
            piece = QString::number(static_cast<quint64>(argumentAsInteger(argument)), 16).toUpper();
            break;
        case 'o':
            piece = QString::number(static_cast<quint64>(argumentAsInteger(argument)), 8);
            break;
        case 'c':
            piece = QString(QChar(static_cast<char16_t>(argumentAsInteger(argument))));
            break;
        default: {
            const char mode = conversion.toLower().toLatin1();
            piece = numberLocale.toString(argumentAsReal(argument), mode, precision < 0 ? 6 : precision);
            if (conversion.isUpper()) piece = piece.toUpper();
            if (plusSign && !piece.startsWith(QLatin1Char('-'))) piece.prepend(QLatin1Char('+'));
            break;
        }
        }
        result.append(padded(piece, width, leftAlign, zeroPad && conversion != QLatin1Char('@')));
    }
    return result;
}

}  // namespace nemora
