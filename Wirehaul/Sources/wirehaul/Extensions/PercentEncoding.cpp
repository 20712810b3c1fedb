/*
 * Escapes and unescapes text byte by byte, so UTF-8 needs no special care: "é" is two bytes and
 * becomes "%C3%A9". The allowed sets build on isQueryAllowed(), except queryItem, which has its
 * own short list.
 */
#include <wirehaul/Extensions/PercentEncoding.h>

#include <cctype>

namespace wirehaul {

namespace {
// Takes an unsigned char because std::isalnum() is undefined for negative values.
bool isQueryAllowed(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case ';': case '=': case '?': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

bool isAllowed(unsigned char c, AllowedCharacters allowed) {
    switch (allowed) {
    case AllowedCharacters::query:
        return isQueryAllowed(c);
    case AllowedCharacters::path:
        return isQueryAllowed(c) && c != '?' && c != ';';
    case AllowedCharacters::queryItem:
        // Only unreserved characters stay bare: servers differ on a bare "+",
        // "=" or "?" inside a value, an escaped one reads the same everywhere.
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    case AllowedCharacters::formField:
        return isQueryAllowed(c) && c != '&' && c != '=' && c != '+';
    }
    return false;
}

// Accepts both letter cases; -1 marks a character that is no hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// "%" is in none of the sets, so text that is already encoded gets encoded again: "%20" becomes
// "%2520".
std::string percentEncode(std::string_view text, AllowedCharacters allowed) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isAllowed(c, allowed)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the "%", so a cut-off "%4" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter "A"; the skip below passes over both
                // digits.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        // For a broken escape only the "%" is copied here; the next rounds copy what follows it.
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace wirehaul
