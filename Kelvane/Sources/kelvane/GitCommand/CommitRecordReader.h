#pragma once

#include <kelvane/Extensions/EndedFields.h>
#include <kelvane/Models/Commit.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Reads the commits git prints with GitCommand::commitFormatArgument and "-z":
// each record is eleven fields (hash, parents, tree, author name, e-mail,
// time, committer name, e-mail, time, subject, body), each ended by a NUL,
// the one byte git never writes inside a field. Records are found by counting
// fields, never at a line break: a subject or a name may hold any of them.
class CommitRecordReader {
public:
    enum class Body {
        // The body's first line, without trailing white space: what a list shows.
        firstLine,
        // The whole body, without blank lines or white space around it.
        whole,
    };

    explicit CommitRecordReader(Body body) : body_(body) {}

    // Hands each commit whose record ends in `text` to `emit`, in order. The
    // text is valid UTF-8 and may be cut anywhere; a record begun here is
    // completed by a later text. Throws GitError::logFailed for a record git
    // could not have written (a hash, tree or parent that is no object id),
    // so that a history is never silently shorter.
    template <typename Emit>
    void read(std::string_view text, Emit&& emit) {
        forEachEndedField(text, '\0', partial_, [&](std::string_view field) {
            if (take(field)) emit(std::move(commit_));
        });
    }

    // Throws GitError::logFailed when the output ended inside a record.
    void finish() const;

    // Every commit of a whole output.
    static std::vector<Commit> readAll(std::string_view output, Body body);

private:
    // Stores the next field of the record; true when it was the last.
    bool take(std::string_view field);

    Body body_;
    Commit commit_;
    std::size_t field_ = 0;
    std::string partial_;
};

}  // namespace kelvane
