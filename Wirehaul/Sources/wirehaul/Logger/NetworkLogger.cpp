/*
 * Formats requests and answers as text blocks and writes them to one stream. Each block is
 * assembled first, with header values, query pieces and JSON going through Redaction, and the
 * mutex is taken only for the writing, so that blocks from several threads do not interleave. A
 * request or answer whose URL does not parse or has no host is skipped silently.
 */
#include <wirehaul/Logger/NetworkLogger.h>

#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/HTTP/URL.h>
#include <wirehaul/Logger/Redaction.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <vector>

namespace wirehaul {

namespace {

// The literal "+0000" holds because gmtime_r gives UTC. With a four-digit year the text takes 25
// characters, well within the buffer.
std::string now() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return buffer;
}

// Keeps empty pieces: "a&&b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

// Masks secrets before dumping. Data that is not valid JSON gives nullopt, so logging does not
// fail on it.
std::optional<std::string> prettyJSON(const std::string& data) {
    try {
        return Redaction::redacted(nlohmann::json::parse(data)).dump(2);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

NetworkLogger::NetworkLogger() : out_(&std::cout) {}

// Keeps only a pointer, so the stream must outlive the logger.
NetworkLogger::NetworkLogger(std::ostream& out) : out_(&out) {}

// Called with mutex_ held; it must not lock it again, as std::mutex is not recursive.
void NetworkLogger::print(const std::string& text) {
    *out_ << text << '\n';
}

void NetworkLogger::logRequest(const URLRequest& request) {
    if (request.url.empty() || request.httpMethod.empty()) return;
    auto url = URL::parse(request.url);
    if (!url || url->host().empty()) return;

    const std::string query = url->query().value_or("");
    std::vector<std::string> pieces;
    std::string shownQuery;
    bool first = true;
    // Builds two views of the query. For "a=1&&token=x", shownQuery is "a=1&&token=<redacted>",
    // while pieces drops the empty entry and holds "a=1" and "token=<redacted>" for the Parameters
    // list.
    for (const auto& piece : split(query, '&')) {
        if (!first) shownQuery += '&';
        first = false;
        std::string shown = Redaction::queryPiece(piece);
        shownQuery += shown;
        if (!piece.empty()) pieces.push_back(shown);
    }
    if (query.empty()) shownQuery.clear();

    std::string block = request.httpMethod + " " + url->path() + (pieces.empty() ? "" : "?") + shownQuery + "\n";

    if (!request.allHTTPHeaderFields.empty()) {
        block += "Header: {\n";
        for (const auto& [name, value] : request.allHTTPHeaderFields)
            block += "\t" + name + ": " + Redaction::headerValue(name, value) + "\n";
        block += "}\n\n";
    } else {
        block += "Header: {}\n";
    }

    // Only a JSON object is shown. A form body, a multipart body or a JSON array leaves this unset
    // and prints as "Body: {}".
    std::optional<nlohmann::json> body;
    if (request.httpBody) {
        try {
            auto parsed = nlohmann::json::parse(*request.httpBody);
            if (parsed.is_object()) body = Redaction::redacted(parsed);
        } catch (...) {
        }
    }
    if (body) {
        block += "Body: {\n";
        for (const auto& [key, value] : body->items()) block += "\t(\"" + key + "\", " + value.dump() + ")\n";
        block += "}\n";
    } else {
        block += "Body: {}\n";
    }

    if (!pieces.empty()) {
        block += "Parameters: {\n";
        for (const auto& piece : pieces) block += "\t" + piece + "\n";
        block += "}\n";
    } else {
        block += "Parameters: {}\n";
    }

    // Held until the flush, so the heading, block and blank lines come out together.
    std::lock_guard lock(mutex_);
    print("\u26A1\uFE0F Outgoing request to " + url->host() + " @ " + now());
    print(block);
    print("\n");
    out_->flush();
}

// Answers without an HTTP status are not logged. The body appears only if printJSON is set and it
// parses as JSON; otherwise the status and the two content headers are all that is written.
void NetworkLogger::logResponse(const std::string& data, const URLResponse& response, bool printJSON) {
    if (!response.isHTTP() || response.url.empty()) return;
    auto url = URL::parse(response.url);
    if (!url || url->host().empty()) return;

    std::string block = "~ " + url->path() + "\n";
    block += "Status-Code: " + std::to_string(response.statusCode) + "\n";
    block += "Localized Status-Code: " + HTTP::localizedString(response.statusCode) + "\n";
    for (const auto& [name, value] : response.headers)
        if (name == "Content-Length" || name == "Content-Type") block += name + ": " + value + "\n";

    // Parsed before the lock is taken, so a large body does not hold up other threads.
    std::optional<std::string> pretty = printJSON ? prettyJSON(data) : std::nullopt;

    std::lock_guard lock(mutex_);
    print("\u267B\uFE0F Incoming response from " + url->host() + " @ " + now());
    print(block);
    if (pretty) {
        print("JSON response:");
        print(*pretty);
    }
    out_->flush();
}

}  // namespace wirehaul
