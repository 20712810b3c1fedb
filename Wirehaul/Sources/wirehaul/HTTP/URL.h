#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wirehaul {

// An absolute URL (scheme and, for http(s), a host). Parts come back as they
// stand in the URL, percent-encoded.
class URL {
public:
    // Nothing when the text is not an absolute URL.
    static std::optional<URL> parse(std::string_view text);

    const std::string& absoluteString() const { return absolute_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }

    // Appends the path after one slash, escaping what a path may not hold.
    URL appendingPath(std::string_view path) const;
    // Appends encoded name=value items after those already in the query.
    URL appendingQueryItems(const std::vector<std::pair<std::string, std::string>>& items) const;

    bool operator==(const URL& other) const { return absolute_ == other.absolute_; }

private:
    URL() = default;
    URL withPathAndQuery(std::string path, std::optional<std::string> query) const;

    std::string absolute_;
    std::string scheme_;
    std::string userinfo_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace wirehaul
