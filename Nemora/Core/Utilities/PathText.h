#pragma once

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace nemora {

// A file name's bytes as a QString and back, without loss. Well-formed UTF-8
// reads as itself; each byte of an ill-formed sequence becomes the lone
// surrogate U+DC80 + (byte - 0x80), which no well-formed UTF-8 can give, and
// which a view shows as a replacement mark. For handing a path through the
// Qt parts that take one as text (the opener, the clipboard) and acting on
// the very file it names afterwards.
QString pathText(std::string_view bytes);
std::string pathBytes(const QString& text);
// The file URL of such a path, for its bytes: a name that is not UTF-8 is
// percent-encoded byte by byte, where QUrl::fromLocalFile would name another file.
QUrl pathURL(const QString& path);

}  // namespace nemora
