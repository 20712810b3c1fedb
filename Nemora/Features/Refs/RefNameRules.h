#pragma once

#include <QString>

#include <string_view>

namespace nemora {

// What the create form lets through as a new branch or tag name: the names
// that `git check-ref-format --branch` accepts, written with ASCII letters,
// digits and "-_/." only.
class RefNameRules {
public:
    static constexpr std::string_view validCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_/.";

    static bool isValid(std::string_view name);
    static bool isValid(const QString& name);
    // The text without any character outside `validCharacters`.
    static QString filtered(const QString& text);
};

}  // namespace nemora
