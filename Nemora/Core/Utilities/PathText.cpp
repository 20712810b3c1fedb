/*
 * Turns file name bytes into a QString, back into bytes, and into a file URL. pathText alternates
 * between runs of well-formed UTF-8, decoded in one go, and single bytes that fit no sequence,
 * each stored as a lone low surrogate. pathBytes looks for those surrogates and undoes them, so
 * the pair depends on the same escapeBase and on wellFormedLength refusing encoded surrogates.
 * pathURL builds on pathBytes.
 */
#include "Core/Utilities/PathText.h"

namespace nemora {

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t wellFormedLength(std::string_view bytes, std::size_t i) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    auto follows = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < bytes.size() && byte(at) >= low && byte(at) <= high;
    };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return follows(i + 1) ? 2 : 0;
    // The second byte carries the limits: E0 below A0 and F0 below 90 would be overlong forms, ED
    // above 9F a surrogate, F4 above 8F a value past U+10FFFF.
    if (lead == 0xE0) return follows(i + 1, 0xA0) && follows(i + 2) ? 3 : 0;
    if (lead == 0xED) return follows(i + 1, 0x80, 0x9F) && follows(i + 2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return follows(i + 1) && follows(i + 2) ? 3 : 0;
    if (lead == 0xF0) return follows(i + 1, 0x90) && follows(i + 2) && follows(i + 3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return follows(i + 1) && follows(i + 2) && follows(i + 3) ? 4 : 0;
    if (lead == 0xF4) return follows(i + 1, 0x80, 0x8F) && follows(i + 2) && follows(i + 3) ? 4 : 0;
    return 0;
}

constexpr char16_t escapeBase = 0xDC00;

bool isEscapedByte(const QString& text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    // A low surrogate after a high one is half of a real character, not an escape.
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

}  // namespace

QString pathText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t start = i;
        while (i < bytes.size()) {
            const std::size_t length = wellFormedLength(bytes, i);
            if (length == 0) break;
            i += length;
        }
        if (i > start) text += QString::fromUtf8(bytes.data() + start, static_cast<qsizetype>(i - start));
        // One byte is escaped before scanning resumes: C3 28 gives U+DCC3, then a plain "(".
        if (i < bytes.size()) text += QChar(static_cast<char16_t>(escapeBase + static_cast<unsigned char>(bytes[i++])));
    }
    return text;
}

std::string pathBytes(const QString& text) {
    std::string bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscapedByte(text, i)) continue;
        bytes += text.mid(start, i - start).toStdString();
        bytes += static_cast<char>(text[i].unicode() - escapeBase);
        start = i + 1;
    }
    bytes += text.mid(start).toStdString();
    return bytes;
}

QUrl pathURL(const QString& path) {
    const QByteArray raw = QByteArray::fromStdString(pathBytes(path));
    // Escaped bytes decode to replacement characters here, so the round trip differs and the raw
    // bytes are percent-encoded instead.
    if (QString::fromUtf8(raw).toUtf8() == raw) return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
}

}  // namespace nemora
