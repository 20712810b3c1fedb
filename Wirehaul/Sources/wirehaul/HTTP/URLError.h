#pragma once

#include <stdexcept>
#include <string>

namespace wirehaul {

// A transport failure: the request never got an HTTP answer.
class URLError : public std::runtime_error {
public:
    enum class Code {
        badURL,
        unsupportedURL,
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        secureConnectionFailed,
        httpTooManyRedirects,
        badServerResponse,
        cannotWriteToFile,
        dataLengthExceedsMaximum,
        redirectRefused,
        unknown,
    };

    explicit URLError(Code code, std::string detail = {});

    Code code() const { return code_; }
    // The transport's own words, for diagnostics; may be empty.
    const std::string& detail() const { return detail_; }

    static std::string message(Code code);

private:
    Code code_;
    std::string detail_;
};

}  // namespace wirehaul
