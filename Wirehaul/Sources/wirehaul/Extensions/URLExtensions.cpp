/*
 * Splits the raw query first and decodes each part afterwards, so an escaped "%26" or "%3D" stays
 * inside its name or value.
 */
#include <wirehaul/Extensions/URLExtensions.h>

#include <wirehaul/Extensions/PercentEncoding.h>

namespace wirehaul {

std::map<std::string, std::string> queryParameters(const URL& url) {
    std::map<std::string, std::string> result;
    if (!url.query()) return result;
    const std::string& query = *url.query();
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        std::string piece = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) {
            auto equals = piece.find('=');
            if (equals == std::string::npos) {
                // Order matters: "a=1&a" ends without "a", while "a&a=1" keeps it.
                result.erase(percentDecode(piece));
            } else {
                // Splits at the first "=", so "a=b=c" gives "a" the value "b=c".
                result[percentDecode(piece.substr(0, equals))] = percentDecode(piece.substr(equals + 1));
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

}  // namespace wirehaul
