#pragma once

#include <functional>
#include <optional>
#include <string>

namespace wirehaul::HTTP {

enum class StatusCode : int {
    continue_ = 100, switchingProtocols = 101, processing = 102,
    ok = 200, created = 201, accepted = 202, nonAuthoritativeInformation = 203, noContent = 204,
    resetContent = 205, partialContent = 206, multiStatus = 207, alreadyReported = 208, iMUsed = 226,
    multipleChoices = 300, movedPermanently = 301, found = 302, seeOther = 303, notModified = 304,
    useProxy = 305, switchProxy = 306, temporaryRedirect = 307, permanentRedirect = 308,
    badRequest = 400, unauthorized = 401, paymentRequired = 402, forbidden = 403, notFound = 404,
    methodNotAllowed = 405, notAcceptable = 406, proxyAuthenticationRequired = 407, requestTimeout = 408,
    conflict = 409, gone = 410, lengthRequired = 411, preconditionFailed = 412, payloadTooLarge = 413,
    uriTooLong = 414, unsupportedMediaType = 415, rangeNotSatisfiable = 416, expectationFailed = 417,
    imATeapot = 418, misdirectedRequest = 421, unprocessableEntity = 422, locked = 423,
    failedDependency = 424, upgradeRequired = 426, preconditionRequired = 428, tooManyRequests = 429,
    requestHeaderFieldsTooLarge = 431, unavailableForLegalReasons = 451,
    internalServerError = 500, notImplemented = 501, badGateway = 502, serviceUnavailable = 503,
    gatewayTimeout = 504, httpVersionNotSupported = 505, variantAlsoNegotiates = 506,
    insufficientStorage = 507, loopDetected = 508, notExtended = 510, networkAuthenticationRequired = 511,
    unknown = -1,
};

inline int rawValue(StatusCode code) { return static_cast<int>(code); }
// The case whose raw value the number is (-1 gives unknown), else nothing.
std::optional<StatusCode> statusCodeFromRawValue(int value);
// The case for a received status, unknown when the table has none.
StatusCode statusCodeOrUnknown(int value);
// Only 200 to 226 count as success.
inline bool isAccepted(int status) { return status >= 200 && status <= 226; }
// Lower-case reason phrase for a numeric status, as the logger prints it.
std::string localizedString(int status);

}  // namespace wirehaul::HTTP

template <>
struct std::hash<wirehaul::HTTP::StatusCode> {
    std::size_t operator()(wirehaul::HTTP::StatusCode code) const noexcept {
        return std::hash<int>()(static_cast<int>(code));
    }
};
