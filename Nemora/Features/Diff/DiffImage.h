#pragma once

#include <QByteArray>

#include <string>

namespace nemora {

// The picture to preview for a file whose diff has no text: the version the
// selected row stands for, read as raw bytes (text reads repair invalid UTF-8,
// which would break an image).
struct DiffImage {
    enum class Origin { workingCopy, index, commit };

    Origin origin = Origin::workingCopy;
    // Relative to the repository folder; its extension names the format.
    std::string path;
    QByteArray bytes;

    friend bool operator==(const DiffImage&, const DiffImage&) = default;
};

}  // namespace nemora
