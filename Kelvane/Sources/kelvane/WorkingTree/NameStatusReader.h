#pragma once

#include <kelvane/Models/CommittedFile.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Reads git's NUL-separated name-status listing ("-z --name-status") as it
// arrives, in pieces cut anywhere, so that a listing of 100,000 files is
// parsed while git still writes it. Empty fields are skipped; a record cut
// short at the end is dropped; a status other than M, A, D, U, R or C reads
// as modified.
class NameStatusReader {
public:
    void add(std::string_view piece);
    // The files read; the reader is empty afterwards.
    CommittedFiles finish();

private:
    void field(std::string_view text);
    void makeRoom();

    std::vector<CommittedFile> files_;
    // Files below this have room made resident.
    std::size_t resident_ = 0;
    // The part of a field that the last piece cut.
    std::string partial_;
    // The status and, for a rename or copy, the previous path of the record
    // being read.
    std::optional<std::string> status_;
    std::optional<std::string> from_;
};

}  // namespace kelvane
