#include "Core/Utilities/PathOrder.h"

#include <QString>

#include <algorithm>

namespace nemora {

std::string pathSortKey(std::string_view path) {
    // ASCII is its own NFC form; most paths are ASCII.
    if (std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(path);
    }
    const QString text = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    return text.normalized(QString::NormalizationForm_C).toStdString();
}

}  // namespace nemora
