/*
 * Turns numeric statuses into StatusCode values and into text, with one table serving both as the
 * list of convertible codes and as the source of exact phrases. A number missing from the table
 * becomes nothing or unknown on conversion, but its text still reflects its range.
 */
#include <wirehaul/HTTP/StatusCode.h>

#include <map>

namespace wirehaul::HTTP {

namespace {
// The keys must match the enumerators of StatusCode apart from unknown: a code left out here won't
// convert, even if the enum names it. The table is built once, on the first call.
const std::map<int, const char*>& phrases() {
    static const std::map<int, const char*> table{
        {100, "continue"}, {101, "switching protocols"}, {102, "processing"},
        {200, "no error"}, {201, "created"}, {202, "accepted"}, {203, "non-authoritative information"},
        {204, "no content"}, {205, "reset content"}, {206, "partial content"}, {207, "multi-status"},
        {208, "already reported"}, {226, "im used"},
        {300, "multiple choices"}, {301, "moved permanently"}, {302, "found"}, {303, "see other"},
        {304, "not modified"}, {305, "use proxy"}, {306, "switch proxy"}, {307, "temporarily redirected"},
        {308, "permanent redirect"},
        {400, "bad request"}, {401, "unauthorized"}, {402, "payment required"}, {403, "forbidden"},
        {404, "not found"}, {405, "method not allowed"}, {406, "unacceptable"},
        {407, "proxy authentication required"}, {408, "request timed out"}, {409, "conflict"},
        {410, "no longer exists"}, {411, "length required"}, {412, "precondition failed"},
        {413, "request too large"}, {414, "requested URL too long"}, {415, "unsupported media type"},
        {416, "requested range not satisfiable"}, {417, "expectation failed"}, {418, "i'm a teapot"},
        {421, "misdirected request"}, {422, "unprocessable entity"}, {423, "locked"},
        {424, "failed dependency"}, {426, "upgrade required"}, {428, "precondition required"},
        {429, "too many requests"}, {431, "request header fields too large"},
        {451, "unavailable for legal reasons"},
        {500, "internal server error"}, {501, "unimplemented"}, {502, "bad gateway"},
        {503, "service unavailable"}, {504, "gateway timed out"}, {505, "unsupported version"},
        {506, "variant also negotiates"}, {507, "insufficient storage"}, {508, "loop detected"},
        {510, "not extended"}, {511, "network authentication required"},
    };
    return table;
}
}  // namespace

std::optional<StatusCode> statusCodeFromRawValue(int value) {
    // The table has no row for -1, so without this line the raw value of unknown would not convert
    // back.
    if (value == -1) return StatusCode::unknown;
    // The cast alone would accept any int; the lookup keeps out numbers without an enumerator,
    // such as 299.
    if (phrases().count(value)) return static_cast<StatusCode>(value);
    return std::nullopt;
}

StatusCode statusCodeOrUnknown(int value) {
    return statusCodeFromRawValue(value).value_or(StatusCode::unknown);
}

std::string localizedString(int status) {
    auto it = phrases().find(status);
    if (it != phrases().end()) return it->second;
    // Only codes without their own phrase get this far: 299 gives "success", while 600 and -1 fall
    // through to "unknown".
    if (status >= 100 && status < 200) return "informational";
    if (status >= 200 && status < 300) return "success";
    if (status >= 300 && status < 400) return "redirected";
    if (status >= 400 && status < 500) return "client error";
    if (status >= 500 && status < 600) return "server error";
    return "unknown";
}

}  // namespace wirehaul::HTTP
