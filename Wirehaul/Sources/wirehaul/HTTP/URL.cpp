/*
 * Splits URL text into parts with libcurl and builds longer URLs from them. Parsing is the single
 * way in: the append methods work out a new path or query, glue the text back together and parse
 * it again, so a changed URL passes the same checks as a fresh one. Parts stay percent-encoded
 * throughout, which is why they can be glued back without encoding them twice.
 */
#include <wirehaul/HTTP/URL.h>

#include <wirehaul/Extensions/PercentEncoding.h>

#include <curl/curl.h>

#include <memory>

namespace wirehaul {

namespace {
struct URLHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Copies the part before freeing it, because curl allocates the string and hands over ownership. A
// part the URL lacks is reported by curl as an error and becomes nullopt here.
std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}
}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Also catches an embedded NUL, which would otherwise cut the text short at c_str() below.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    std::unique_ptr<CURLU, URLHandleDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    std::string owned(text);
    // The flag admits schemes this curl build cannot transfer. No default scheme is requested, so
    // "example.com/a" fails.
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    URL url;
    url.scheme_ = part(handle.get(), CURLUPART_SCHEME).value_or("");
    url.host_ = part(handle.get(), CURLUPART_HOST).value_or("");
    if ((url.scheme_ == "http" || url.scheme_ == "https") && url.host_.empty()) return std::nullopt;
    if (auto user = part(handle.get(), CURLUPART_USER)) {
        url.userinfo_ = *user;
        if (auto password = part(handle.get(), CURLUPART_PASSWORD)) url.userinfo_ += ":" + *password;
    }
    // Set only when the URL spells out a port; curl has already checked its range, so stoi cannot
    // overflow.
    if (auto port = part(handle.get(), CURLUPART_PORT)) url.port_ = std::stoi(*port);
    url.path_ = part(handle.get(), CURLUPART_PATH).value_or("");
    url.query_ = part(handle.get(), CURLUPART_QUERY);
    url.fragment_ = part(handle.get(), CURLUPART_FRAGMENT);
    url.absolute_ = part(handle.get(), CURLUPART_URL).value_or(owned);
    return url;
}

URL URL::withPathAndQuery(std::string path, std::optional<std::string> query) const {
    std::string text = scheme_;
    text += "://";
    if (!userinfo_.empty()) {
        text += userinfo_;
        text += '@';
    }
    text += host_;
    if (port_) {
        text += ':';
        text += std::to_string(*port_);
    }
    text += path;
    if (query) {
        text += '?';
        text += *query;
    }
    if (fragment_) {
        text += '#';
        text += *fragment_;
    }
    // If the new text does not parse, the caller gets a copy of the current URL.
    auto parsed = parse(text);
    if (!parsed) return *this;
    return *parsed;
}

// Exactly one slash joins the two: "/v1" or "/v1/" with "//users" gives "/v1/users". The existing
// query and fragment are kept.
URL URL::appendingPath(std::string_view path) const {
    std::string joined = path_;
    if (joined.empty() || joined.back() != '/') joined += '/';
    std::string_view rest = path;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    joined += percentEncode(rest, AllowedCharacters::path);
    return withPathAndQuery(std::move(joined), query_);
}

URL URL::appendingQueryItems(const std::vector<std::pair<std::string, std::string>>& items) const {
    if (items.empty()) return *this;
    std::string query = query_.value_or("");
    for (const auto& [name, value] : items) {
        // Tests the text built so far, so "a=1" plus (b, 2) gives "a=1&b=2" and an empty query
        // gets no leading '&'. Repeated names are kept.
        if (!query.empty()) query += '&';
        query += percentEncode(name, AllowedCharacters::queryItem);
        query += '=';
        query += percentEncode(value, AllowedCharacters::queryItem);
    }
    return withPathAndQuery(path_, std::move(query));
}

}  // namespace wirehaul
