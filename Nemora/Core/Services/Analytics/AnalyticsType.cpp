/*
 * Turns an error into a short identifier fit for an analytics property. An exception is first
 * rethrown to find its type and get a textual form, and that text is then cut and cleaned by the
 * QString overload.
 */
#include "Core/Services/Analytics/AnalyticsType.h"

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Utilities/Cancellation.h"
#include <kelvane/GitCommand/GitError.h>

#include <QUnhandledException>

namespace nemora {

namespace {

// Skips separators at the start, then keeps the text up to the next one; a
// text made only of separators (or empty) stays as it is.
QString cutAt(const QString& text, const QString& separators) {
    qsizetype start = 0;
    while (start < text.size() && separators.contains(text[start])) ++start;
    // Only separators, or nothing at all, so there is no piece to keep.
    if (start == text.size()) return text;
    qsizetype end = start;
    while (end < text.size() && !separators.contains(text[end])) ++end;
    return text.mid(start, end - start);
}

// The order of the handlers matters: the specific types must come before std::exception, which
// would otherwise catch those derived from it.
QString textualForm(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const kelvane::GitError& gitError) {
        return QString::fromLatin1(kelvane::caseName(gitError.kind()));
    } catch (const base::CancellationError&) {
        // The later cut at "(" reduces this to "CancellationError".
        return QStringLiteral("CancellationError()");
    } catch (const QUnhandledException& wrapped) {
        // Unwraps recursively to report the real failure; a wrapper holding nothing falls through
        // to "unknown".
        if (wrapped.exception()) return textualForm(wrapped.exception());
    } catch (const std::exception& failure) {
        // An error class may derive from both bases, and its own description is preferred to
        // what().
        if (const auto* describable = dynamic_cast<const AnalyticsDescribable*>(&failure))
            return describable->analyticsDescription();
        return QString::fromUtf8(failure.what());
    } catch (const AnalyticsDescribable& describable) {
        // Catches describable errors that do not derive from std::exception.
        return describable.analyticsDescription();
    } catch (...) {
    }
    // Also the result for a null pointer and for thrown types not handled above.
    return QStringLiteral("unknown");
}

}  // namespace

// For example, "noRemote(github)" becomes "noRemote", and "disk full/tmp" becomes "disk_full".
QString analyticsType(const QString& text) {
    QString result = cutAt(text, QStringLiteral("("));
    result = cutAt(result, QStringLiteral("/\n"));
    // Done before the colons are removed, so a long text containing colons can end up shorter than
    // 80.
    result.truncate(80);
    result.replace(QLatin1Char(' '), QLatin1Char('_'));
    result.replace(QLatin1Char('.'), QLatin1Char('_'));
    result.remove(QLatin1Char(':'));
    return result;
}

QString analyticsType(const std::exception_ptr& error) {
    return analyticsType(textualForm(error));
}

}  // namespace nemora
