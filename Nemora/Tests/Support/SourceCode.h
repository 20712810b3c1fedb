#pragma once

// Source text as the source-rule tests read it.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nemora::testing {

// C++ source split in one pass into its code, with comments, string and
// character literals replaced by spaces (line breaks kept, so offsets and
// lines stay those of the file and brackets inside them are not read as
// code), and the contents of its string literals with the line each starts on.
struct ScannedSource {
    struct Literal {
        int line;
        std::string text;  // "\x" escapes read as x, "\n" as a line break
    };

    std::string code;
    std::vector<Literal> literals;

    explicit ScannedSource(const std::string& text) : code(text) {
        enum class State { code, lineComment, blockComment, string, character, rawString } state = State::code;
        std::string rawEnd;
        std::string current;
        int line = 1;
        int literalLine = 1;
        const auto blank = [&](std::size_t at) {
            if (text[at] != '\n') code[at] = ' ';
        };
        const auto open = [&](State literal) {
            state = literal;
            literalLine = line;
            current.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (c == '\n') ++line;
            switch (state) {
            case State::code:
                if (c == '/' && next == '/') {
                    state = State::lineComment;
                    blank(i);
                } else if (c == '/' && next == '*') {
                    state = State::blockComment;
                    blank(i);
                } else if (c == 'R' && next == '"' &&
                           (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
                    const std::size_t parenthesis = text.find('(', i + 2);
                    if (parenthesis == std::string::npos) break;
                    rawEnd = ")" + text.substr(i + 2, parenthesis - i - 2) + "\"";
                    open(State::rawString);
                    for (std::size_t k = i; k <= parenthesis; ++k) blank(k);
                    i = parenthesis;
                } else if (c == '"') {
                    open(State::string);
                    blank(i);
                } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
                    // Not a digit separator (1'000, 0xff'ff).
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
                    if (i + 1 < text.size()) {
                        if (next == '\n') ++line;
                        blank(i + 1);
                        if (state == State::string) current.push_back(next == 'n' ? '\n' : next);
                    }
                    ++i;
                } else if ((state == State::string && c == '"') || (state == State::character && c == '\'')) {
                    if (state == State::string) literals.push_back({literalLine, current});
                    state = State::code;
                } else if (state == State::string) {
                    current.push_back(c);
                }
                break;
            case State::rawString:
                if (text.compare(i, rawEnd.size(), rawEnd) == 0) {
                    for (std::size_t k = i; k < i + rawEnd.size(); ++k) blank(k);
                    i += rawEnd.size() - 1;
                    literals.push_back({literalLine, current});
                    state = State::code;
                } else {
                    current.push_back(c);
                    blank(i);
                }
                break;
            }
        }
    }
};

// The code of `text` alone: comments and literals blanked.
inline std::string codeOnly(const std::string& text) { return ScannedSource(text).code; }

// A source file's bytes as they are on disk.
inline std::string sourceText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace nemora::testing
