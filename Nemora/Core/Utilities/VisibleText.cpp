#include "Core/Utilities/VisibleText.h"

#include <QTextDocument>

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace nemora {

namespace {

bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

bool isLineBreak(char32_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isOtherControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

constexpr char32_t zeroWidthNonJoiner = 0x200C;
constexpr char32_t zeroWidthJoiner = 0x200D;

bool isVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Drawn as nothing at all (soft hyphen, zero-width space, word joiner,
// byte-order mark, tag characters, fillers…), so "ma\u200Bin" would read
// "main". Variation selectors pick the look of the character before them
// (an emoji's colour) and stay.
bool isInvisible(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
           !isVariationSelector(c);
}

bool isVirama(char32_t c) { return u_getCombiningClass(static_cast<UChar32>(c)) == 9; }

int joiningType(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE); }

bool isPictograph(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

// The code points of a text, surrogate pairs joined; a lone surrogate (an
// ill-formed byte of a path) stands for itself.
std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> points;
    points.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.push_back(c.unicode());
        }
    }
    return points;
}

qsizetype utf16Length(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// The joiners are letters' business in scripts that need them: after a
// virama (Indic conjuncts and half forms), a non-joiner between two Arabic-
// style joining letters (the context internationalised domain names allow),
// and a joiner inside an emoji sequence. Anywhere else they only hide.
bool joinerIsNeeded(const std::vector<char32_t>& points, std::size_t at) {
    if (at == 0 || at + 1 >= points.size()) return false;
    std::size_t before = at - 1;
    if (isVirama(points[before])) return true;
    if (points[at] == zeroWidthJoiner) {
        // An emoji's variation selector or skin tone may sit between it and the joiner.
        while (before > 0 && (isVariationSelector(points[before]) ||
                              u_hasBinaryProperty(static_cast<UChar32>(points[before]), UCHAR_EMOJI_MODIFIER))) {
            --before;
        }
        return isPictograph(points[before]) && isPictograph(points[at + 1]);
    }
    // Marks between the letter and the non-joiner do not join or break.
    while (before > 0 && joiningType(points[before]) == U_JT_TRANSPARENT) --before;
    std::size_t after = at + 1;
    while (after + 1 < points.size() && joiningType(points[after]) == U_JT_TRANSPARENT) ++after;
    const int left = joiningType(points[before]);
    const int right = joiningType(points[after]);
    return (left == U_JT_LEFT_JOINING || left == U_JT_DUAL_JOINING) &&
           (right == U_JT_RIGHT_JOINING || right == U_JT_DUAL_JOINING);
}

QString escaped(char32_t c) {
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
    const QString digits = QString::number(static_cast<uint>(c), 16).toUpper();
    if (c > 0xFFFF) return QStringLiteral("\\U") + digits.rightJustified(8, QLatin1Char('0'));
    return QStringLiteral("\\u") + digits.rightJustified(4, QLatin1Char('0'));
}

bool mayNeedEscape(QChar c) {
    const char16_t u = c.unicode();
    // Everything escaped is a control, the soft hyphen, or lies at U+0300
    // and above.
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x0300;
}

}  // namespace

QString visibleText(const QString& text, LineBreaks breaks) {
    // Most names are plain: they are returned without a closer look.
    if (std::none_of(text.begin(), text.end(), mayNeedEscape)) return text;
    const std::vector<char32_t> points = codePoints(text);
    const auto needsEscape = [&](std::size_t at) {
        const char32_t c = points[at];
        if (breaks == LineBreaks::keep && (c == u'\n' || c == u'\r' || c == u'\t')) return false;
        if (isBidiControl(c) || isLineBreak(c) || isOtherControl(c)) return true;
        if (c == zeroWidthNonJoiner || c == zeroWidthJoiner) return !joinerIsNeeded(points, at);
        return isInvisible(c);
    };
    std::size_t first = 0;
    while (first < points.size() && !needsEscape(first)) ++first;
    if (first == points.size()) return text;
    QString shown;
    shown.reserve(text.size() + 8);
    qsizetype unit = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const qsizetype length = utf16Length(points[i]);
        if (i >= first && needsEscape(i)) {
            shown += escaped(points[i]);
        } else {
            shown += QStringView(text).mid(unit, length);
        }
        unit += length;
    }
    return shown;
}

QString textWithoutMnemonics(const QString& text) {
    return visibleText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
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
