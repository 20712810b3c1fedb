#include "Core/Utilities/VisibleText.h"

#include <QTextDocument>

#include <algorithm>

namespace nemora {

namespace {

bool isBidiControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isOtherControl(char16_t c) {
    return c < 0x20 || c == 0x7F;
}

QString escaped(char16_t c) {
    switch (c) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    case 0x07: return QStringLiteral("\\a");
    case 0x08: return QStringLiteral("\\b");
    case 0x0B: return QStringLiteral("\\v");
    case 0x0C: return QStringLiteral("\\f");
    default: break;
    }
    if (c < 0x80) return QStringLiteral("\\%1").arg(static_cast<int>(c), 3, 8, QLatin1Char('0'));
    return QStringLiteral("\\u") + QString::number(static_cast<int>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

}  // namespace

QString visibleText(const QString& text, LineBreaks breaks) {
    const auto needsEscape = [breaks](char16_t c) {
        if (breaks == LineBreaks::keep && (c == u'\n' || c == u'\r' || c == u'\t')) return false;
        return isBidiControl(c) || isLineBreak(c) || isOtherControl(c);
    };
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text[first].unicode())) ++first;
    if (first == text.size()) return text;
    QString shown = text.left(first);
    shown.reserve(text.size() + 8);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (needsEscape(c)) {
            shown += escaped(c);
        } else {
            shown += text[i];
        }
    }
    return shown;
}

QString plainToolTip(const QString& text, LineBreaks breaks) {
    const QString shown = visibleText(text, breaks);
    const bool plain = std::none_of(shown.begin(), shown.end(), [](QChar c) {
        return c == u'<' || c == u'>' || c == u'&' || c == u'\n' || c == u'\r';
    });
    if (plain) return shown;
    return Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal);
}

}  // namespace nemora
