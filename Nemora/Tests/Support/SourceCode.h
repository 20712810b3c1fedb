#pragma once

// Source text as the source-rule tests read it.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nemora::testing {

// Replaces comments, string and character literals with spaces (line breaks
// kept), so that brackets inside them are not read as code.
inline std::string codeOnly(const std::string& text) {
    std::string out = text;
    enum class State { code, lineComment, blockComment, string, character, rawString } state = State::code;
    std::string rawEnd;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        auto blank = [&](std::size_t at) {
            if (text[at] != '\n') out[at] = ' ';
        };
        switch (state) {
        case State::code:
            if (c == '/' && next == '/') {
                state = State::lineComment;
                blank(i);
            } else if (c == '/' && next == '*') {
                state = State::blockComment;
                blank(i);
            } else if (c == 'R' && next == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
                const std::size_t open = text.find('(', i + 2);
                if (open == std::string::npos) break;
                rawEnd = ")" + text.substr(i + 2, open - i - 2) + "\"";
                state = State::rawString;
                for (std::size_t k = i; k <= open; ++k) blank(k);
                i = open;
            } else if (c == '"') {
                state = State::string;
                blank(i);
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
                state = State::character;
                blank(i);
            }
            break;
        case State::lineComment:
            if (c == '\n') state = State::code;
            blank(i);
            break;
        case State::blockComment:
            blank(i);
            if (c == '*' && next == '/') {
                blank(i + 1);
                ++i;
                state = State::code;
            }
            break;
        case State::string:
        case State::character:
            blank(i);
            if (c == '\\') {
                if (i + 1 < text.size()) blank(i + 1);
                ++i;
            } else if ((state == State::string && c == '"') || (state == State::character && c == '\'')) {
                state = State::code;
            }
            break;
        case State::rawString:
            if (text.compare(i, rawEnd.size(), rawEnd) == 0) {
                for (std::size_t k = i; k < i + rawEnd.size(); ++k) blank(k);
                i += rawEnd.size() - 1;
                state = State::code;
            } else {
                blank(i);
            }
            break;
        }
    }
    return out;
}

// A source file's bytes as they are on disk.
inline std::string sourceText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace nemora::testing
