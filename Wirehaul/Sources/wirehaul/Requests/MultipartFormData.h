#pragma once

#include <string>
#include <variant>
#include <vector>

namespace wirehaul {

// A "multipart/form-data" body. The boundary is used as given. Values and file
// bytes are written unchanged; in names and file names a double quote, CR and
// LF are escaped (%22, %0D, %0A) so that they cannot end the header early.
class MultipartFormData {
public:
    explicit MultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

    void append(std::string value, std::string name);
    void append(std::string data, std::string name, std::string fileName, std::string mimeType);

    const std::string& boundary() const { return boundary_; }
    std::string contentType() const { return "multipart/form-data; boundary=" + boundary_; }
    // The body bytes.
    std::string encode() const;

private:
    struct Text {
        std::string name;
        std::string value;
    };
    struct File {
        std::string name;
        std::string fileName;
        std::string mimeType;
        std::string data;
    };
    using Part = std::variant<Text, File>;

    std::string boundary_;
    std::vector<Part> parts_;
};

}  // namespace wirehaul
