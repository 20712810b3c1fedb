/*
 * Turns each transport failure code into a fixed sentence, which becomes the exception's what().
 * The transport's own wording is stored apart from it and never mixed into that message.
 */
#include <wirehaul/HTTP/URLError.h>

namespace wirehaul {

// message() has to be static, since it runs before the base class is constructed.
URLError::URLError(Code code, std::string detail)
    : std::runtime_error(message(code)), code_(code), detail_(std::move(detail)) {}

std::string URLError::message(Code code) {
    // Without a default label a compiler can warn when a new code has no text. The unknown code,
    // or a value outside the enumeration, falls through to the last return.
    switch (code) {
    case Code::badURL: return "bad URL";
    case Code::unsupportedURL: return "unsupported URL";
    case Code::timedOut: return "The request timed out.";
    case Code::cannotFindHost: return "A server with the specified hostname could not be found.";
    case Code::cannotConnectToHost: return "Could not connect to the server.";
    case Code::networkConnectionLost: return "The network connection was lost.";
    case Code::secureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case Code::httpTooManyRedirects: return "too many HTTP redirects";
    case Code::badServerResponse: return "The server returned an invalid response.";
    case Code::cannotWriteToFile: return "The file could not be written.";
    case Code::dataLengthExceedsMaximum: return "The server's answer is larger than allowed.";
    case Code::redirectRefused: return "The server redirected the request to an address it may not be sent to.";
    case Code::unknown: break;
    }
    return "An unknown network error occurred.";
}

}  // namespace wirehaul
