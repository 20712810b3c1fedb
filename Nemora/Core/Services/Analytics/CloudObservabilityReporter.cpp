/*
 * Forwards usage events, error records and the user's ID to the observability client. An event
 * goes out twice: as a logged event with its parameters, and as a crash-log line in which
 * describe() writes the same parameters as text. The helpers quote texts and format values so that
 * the line shows which type each one had.
 */
#include "Core/Services/Analytics/CloudObservabilityReporter.h"

#include <QLocale>

namespace nemora {

namespace {

// Escapes quotes, backslashes and line breaks so that a value cannot end its own quotes early or
// split the breadcrumb over several lines.
QString quoted(const QString& text) {
    QString result = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': result += QStringLiteral("\\\""); break;
        case '\\': result += QStringLiteral("\\\\"); break;
        case '\n': result += QStringLiteral("\\n"); break;
        case '\r': result += QStringLiteral("\\r"); break;
        case '\t': result += QStringLiteral("\\t"); break;
        default: result += c;
        }
    }
    return result + QLatin1Char('"');
}

QString describeValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString: return quoted(value.toString());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double: {
        const double real = value.toDouble();
        QString text = QLocale::c().toString(real, 'g', QLocale::FloatingPointShortest);
        // The shortest form of 3.0 is "3", which would read like an integer, so it becomes "3.0".
        // Texts with an exponent stay as they are, and the test for "n" leaves "nan" and "inf"
        // alone.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
            text += QStringLiteral(".0");
        return text;
    }
    // Integers end up here and are written without quotes.
    default: return value.toString();
    }
}

}  // namespace

QString CloudObservabilityReporter::describe(const QVariantMap& parameters) {
    if (parameters.isEmpty()) return QStringLiteral("[:]");
    QStringList entries;
    // QVariantMap iterates in key order, so equal parameters give the same text.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        entries << quoted(it.key()) + QStringLiteral(": ") + describeValue(it.value());
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void CloudObservabilityReporter::track(const AnalyticsEvent& event) {
    const QString name = event.name();
    const QVariantMap parameters = event.properties().primitiveValues();
    client_.logEvent(name, parameters);
    // A failed sign-in might read: auth_sign_in_failed ["error_type": "noRemote"].
    client_.appendCrashLog(name + QLatin1Char(' ') + describe(parameters));
}

void CloudObservabilityReporter::record(const QString& errorType, const AnalyticsProperties& context) {
    QVariantMap parameters = context.primitiveValues();
    // Inserted after the context, so it replaces an "error_type" the context may already hold.
    parameters.insert(QStringLiteral("error_type"), errorType);
    client_.recordError(QStringLiteral("Nemora"), 0, errorType, parameters);
}

void CloudObservabilityReporter::setUserID(const std::optional<QString>& userID) {
    client_.setAnalyticsUserID(userID);
    // The crash side takes a plain string, so an absent ID is passed as an empty one, while the
    // analytics side receives the optional itself.
    client_.setCrashUserID(userID.value_or(QString()));
}

}  // namespace nemora
