#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

namespace nemora {

// The picture to preview for a file whose diff has no text: the version the
// selected row stands for, read as raw bytes (text reads repair invalid UTF-8,
// which would break an image).
struct DiffImage {
    enum class Origin { workingCopy, index, commit };
    // Why no bytes were read. A link in the working tree is never followed (a
    // cloned repository can ship one to any file of the user's), and a file
    // over `maxBytes` is not previewed: decoding one took the memory of many.
    enum class Refusal { none, link, tooLarge };

    static constexpr std::uint64_t maxBytes = 50'000'000;

    Origin origin = Origin::workingCopy;
    // Relative to the repository folder; its extension names the format.
    std::string path;
    QByteArray bytes;
    Refusal refusal = Refusal::none;

    friend bool operator==(const DiffImage&, const DiffImage&) = default;
};

}  // namespace nemora
