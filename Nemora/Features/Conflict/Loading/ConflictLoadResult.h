#pragma once

#include "Features/Conflict/Loading/LoadedConflictSession.h"

#include <utility>
#include <variant>

namespace nemora {

// The outcome of loading one conflicted file.
class ConflictLoadResult {
public:
    enum class Case {
        loaded,              // a content conflict, parsed and ready for the editor
        notContentConflict,  // not text both sides changed (a side missing, binary, a link, long
                             // markers, left as ours); nothing was written
        autoResolved,        // the loader wrote and staged the file; nothing is left to resolve
    };

    static ConflictLoadResult loaded(LoadedConflictSession session) { return ConflictLoadResult(std::move(session)); }
    static ConflictLoadResult notContentConflict() { return ConflictLoadResult(Case::notContentConflict); }
    static ConflictLoadResult autoResolved() { return ConflictLoadResult(Case::autoResolved); }

    Case kind() const {
        if (std::holds_alternative<LoadedConflictSession>(value_)) return Case::loaded;
        return std::get<Case>(value_);
    }
    // The session of a loaded file; none otherwise.
    const LoadedConflictSession* session() const { return std::get_if<LoadedConflictSession>(&value_); }

    friend bool operator==(const ConflictLoadResult&, const ConflictLoadResult&) = default;

private:
    explicit ConflictLoadResult(LoadedConflictSession session) : value_(std::move(session)) {}
    explicit ConflictLoadResult(Case kind) : value_(kind) {}

    std::variant<Case, LoadedConflictSession> value_;
};

}  // namespace nemora
