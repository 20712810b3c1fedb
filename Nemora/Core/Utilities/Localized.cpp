/*
 * Turns keys into display text: a JSON resource is loaded once into a table, a key is looked up
 * there, and a small printf-style formatter fills in the arguments. The formatter walks the
 * format, parses each specifier, picks an argument by position or in turn, converts it and pads it
 * to the width. Arguments carry their own type, so a conversion that does not match is coerced:
 * the text "12" under "%d" gives 12.
 */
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
    // An unreadable file, or JSON that does not parse to an object, leaves the table empty, and
    // lookups then return their keys.
    if (!file.open(QIODevice::ReadOnly)) return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) table.insert(it.key(), it.value().toString());
    }
    return table;
}

const QHash<QString, QString>& stringTable() {
    // Loaded at the first lookup; a function-local static is initialised once even when several
    // threads arrive together.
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
                // Uses the fewest digits that read back as the same double, so 0.1 shows as 0.1
                // with the locale's decimal separator.
                return locale.toString(value, 'g', QLocale::FloatingPointShortest);
            }
        },
        argument.value());
}

// Text is parsed and gives 0 when it is no whole number; a real loses its fraction, so 2.9 becomes
// 2.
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
    // Left alignment is tested first, so it wins over zero padding as in printf.
    if (leftAlign) return text + QString(fill, QLatin1Char(' '));
    if (zeroPad) {
        // Zeros go between the minus sign and the digits: "-7" at width 4 becomes "-007".
        const bool negative = text.startsWith(QLatin1Char('-'));
        return (negative ? QStringLiteral("-") : QString()) + QString(fill, QLatin1Char('0')) +
               text.mid(negative ? 1 : 0);
    }
    return QString(fill, QLatin1Char(' ')) + text;
}

// Returns 0 without moving i when no digit stands there, so only the index tells a missing number
// from a written 0.
int readNumber(const QString& text, qsizetype& i) {
    int number = 0;
    while (i < text.size() && text[i].isDigit()) {
        number = number * 10 + text[i].digitValue();
        ++i;
    }
    return number;
}

// One conversion of a printf-style format after its '%':
// [N$][flags][width][.precision][length]conversion.
struct Specifier {
    qsizetype position = -1;  // from "N$", counted from 0; -1 takes the next argument
    bool leftAlign = false;
    bool zeroPad = false;
    bool plusSign = false;
    int width = 0;
    int precision = -1;
    QChar conversion;
};

// Reads the specifier starting at `i`, up to and with its conversion, and
// moves `i` past it; false when the format ends before the conversion.
bool readSpecifier(const QString& format, qsizetype& i, Specifier& specifier) {
    // Reads ahead on a copy, because digits here may be a position or a width. In "%2$@" the "$"
    // makes 2 a position, stored as index 1; in "%12d" i stays put and 12 is read again as the
    // width.
    qsizetype probe = i;
    const int number = readNumber(format, probe);
    if (probe > i && probe < format.size() && format[probe] == QLatin1Char('$') && number > 0) {
        specifier.position = number - 1;
        i = probe + 1;
    }
    // A leading 0 is taken here as a flag, so "%05d" gives zeroPad and width 5.
    while (i < format.size() && QStringLiteral("-+ 0#'").contains(format[i])) {
        if (format[i] == QLatin1Char('-')) specifier.leftAlign = true;
        if (format[i] == QLatin1Char('0')) specifier.zeroPad = true;
        if (format[i] == QLatin1Char('+')) specifier.plusSign = true;
        ++i;
    }
    specifier.width = readNumber(format, i);
    if (i < format.size() && format[i] == QLatin1Char('.')) {
        ++i;
        // A point without digits means precision 0, as in printf; -1 remains only when there is no
        // point.
        specifier.precision = readNumber(format, i);
    }
    while (i < format.size() && QStringLiteral("hlqLzjt").contains(format[i])) ++i;
    if (i >= format.size()) return false;
    specifier.conversion = format[i++];
    return true;
}

// The argument as the specifier's conversion writes it, before padding.
QString converted(const Specifier& specifier, const LocalizedArgument& argument, const QLocale& numberLocale) {
    const QChar conversion = specifier.conversion;
    switch (conversion.toLatin1()) {
    case '@':
    case 's': {
        QString text = argumentAsText(argument, numberLocale);
        if (specifier.precision >= 0) text.truncate(specifier.precision);
        return text;
    }
    case 'd':
    case 'i':
    case 'u': {
        const qint64 value = argumentAsInteger(argument);
        QString text = QString::number(value);
        if (specifier.plusSign && value >= 0) text.prepend(QLatin1Char('+'));
        return text;
    }
    // The unsigned cast writes a negative number as its 64-bit two's complement, so -1 gives
    // sixteen f's.
    case 'x': return QString::number(static_cast<quint64>(argumentAsInteger(argument)), 16);
    case 'X': return QString::number(static_cast<quint64>(argumentAsInteger(argument)), 16).toUpper();
    case 'o': return QString::number(static_cast<quint64>(argumentAsInteger(argument)), 8);
    case 'c': return QString(QChar(static_cast<char16_t>(argumentAsInteger(argument))));
    default: {
        // What is left is e, f and g in either case, since formatLocalized passes on no other
        // conversion; without a precision, printf's default of 6 applies.
        const char mode = conversion.toLower().toLatin1();
        QString text = numberLocale.toString(argumentAsReal(argument), mode,
                                             specifier.precision < 0 ? 6 : specifier.precision);
        if (conversion.isUpper()) text = text.toUpper();
        if (specifier.plusSign && !text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char('+'));
        return text;
    }
    }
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
    // QLocale would otherwise insert thousands separators: 1234.5 under "%.1f" stays 1234.5 in an
    // English locale, not 1,234.5.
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
        Specifier specifier;
        if (!readSpecifier(format, i, specifier)) {
            // A lone or unfinished specifier stays as written.
            result.append(format.mid(start));
            break;
        }
        // An unknown conversion is copied as written and uses up no argument, so the next
        // specifier still gets its own.
        if (!QStringLiteral("@sdiuxXofFeEgGc").contains(specifier.conversion)) {
            result.append(format.mid(start, i - start));
            continue;
        }
        // Explicit positions leave nextArgument alone: in "%2$@ %@" the second specifier takes the
        // first argument.
        const qsizetype index = specifier.position >= 0 ? specifier.position : nextArgument++;
        if (index >= arguments.size()) continue;  // a missing argument formats as nothing
        // The "0" flag has no effect on "@", whose text is padded with spaces.
        result.append(padded(converted(specifier, arguments[index], numberLocale), specifier.width,
                             specifier.leftAlign, specifier.zeroPad && specifier.conversion != QLatin1Char('@')));
    }
    return result;
}

}  // namespace nemora
