/*
 * Turns text into a URL or into Base64; the basic authentication value is the joined pair run
 * through base64Encode().
 */
#include <wirehaul/Extensions/StringExtensions.h>

#include <wirehaul/HTTP/URLError.h>

namespace wirehaul {

URL asURL(std::string_view text) {
    auto url = URL::parse(text);
    if (!url) throw URLError(URLError::Code::badURL);
    return *url;
}

std::string basicAuthentication(std::string_view user, std::string_view password) {
    std::string joined(user);
    joined += ':';
    joined += password;
    return base64Encode(joined);
}

std::string base64Encode(std::string_view bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes above 127 from sign-extending into their neighbours. "Man" packs to
        // 0x4D616E and gives "TWFu".
        unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, with zero bits below them: "M" gives "TQ==" and "Ma" gives
        // "TWE=".
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace wirehaul
