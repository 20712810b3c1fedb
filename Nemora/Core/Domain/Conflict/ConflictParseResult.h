#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"

#include <string>
#include <utility>
#include <variant>

namespace nemora {

// The outcome of parsing a working file: no conflict block in it (the text as
// read), or the parsed document. "No block" says nothing about whether the
// file may be staged.
class ConflictParseResult {
public:
    static ConflictParseResult autoResolve(std::string text) { return ConflictParseResult(AutoResolve{std::move(text)}); }
    static ConflictParseResult parsed(ParsedConflictDocument document) { return ConflictParseResult(std::move(document)); }

    bool isAutoResolve() const { return std::holds_alternative<AutoResolve>(value_); }
    // The document, for `parsed`; none otherwise.
    const ParsedConflictDocument* document() const { return std::get_if<ParsedConflictDocument>(&value_); }

    friend bool operator==(const ConflictParseResult&, const ConflictParseResult&) = default;

private:
    struct AutoResolve {
        std::string text;
        friend bool operator==(const AutoResolve&, const AutoResolve&) = default;
    };

    template <typename Value>
    explicit ConflictParseResult(Value value) : value_(std::move(value)) {}

    std::variant<AutoResolve, ParsedConflictDocument> value_;
};

}  // namespace nemora
