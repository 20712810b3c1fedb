/*
 * Collects form parts and writes them out in the order they were appended. Each part is a boundary
 * line, its headers, an empty line and the raw content; a closing boundary ends the body. Content
 * is not searched for the boundary, so the caller must choose one that occurs in no value or file.
 */
#include <wirehaul/Requests/MultipartFormData.h>

namespace wirehaul {

namespace {
constexpr const char* kCRLF = "\r\n";

std::string escapedHeaderValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}
}  // namespace

// The value comes first here but the name comes first in Text; both are strings, so the compiler
// would not notice a swap.
void MultipartFormData::append(std::string value, std::string name) {
    parts_.emplace_back(Text{std::move(name), std::move(value)});
}

void MultipartFormData::append(std::string data, std::string name, std::string fileName, std::string mimeType) {
    parts_.emplace_back(File{std::move(name), std::move(fileName), std::move(mimeType), std::move(data)});
}

std::string MultipartFormData::encode() const {
    std::string body;
    for (const auto& part : parts_) {
        body += "--" + boundary_ + kCRLF;
        if (const auto* text = std::get_if<Text>(&part)) {
            body += "Content-Disposition: form-data; name=\"" + escapedHeaderValue(text->name) + "\"" + kCRLF;
            // The empty line ends the headers; without it the value would be read as another
            // header.
            body += kCRLF;
            body += text->value;
            // This line break belongs to the next boundary, not to the content.
            body += kCRLF;
        } else {
            const auto& file = std::get<File>(part);
            body += "Content-Disposition: form-data; name=\"" + escapedHeaderValue(file.name) + "\"; filename=\"" +
                    escapedHeaderValue(file.fileName) + "\"" + kCRLF;
            body += "Content-Type: " + escapedHeaderValue(file.mimeType) + kCRLF;
            body += kCRLF;
            body += file.data;
            body += kCRLF;
        }
    }
    // The trailing "--" marks the end. With no parts, this line is the whole body.
    body += "--" + boundary_ + "--" + kCRLF;
    return body;
}

}  // namespace wirehaul
