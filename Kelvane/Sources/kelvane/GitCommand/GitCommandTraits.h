#pragma once

namespace kelvane {

// The facts every case of GitCommand states beside its fields, all four
// given, so that a new case cannot leave one to a default.
struct GitCommandTraits {
    // `literal`: it hands git paths after "--", read as names, never as patterns.
    enum class Paths { none, literal };
    // `bytes`: its standard output is file content, names or diffs, kept byte
    // for byte rather than made valid UTF-8.
    enum class Output { text, bytes };
    // `inBatches`: a listing used whole, never shown as it arrives, which the
    // runner may take in batches rather than at every write.
    enum class Pace { asWritten, inBatches };

    constexpr GitCommandTraits(const char* caseName, Paths paths, Output output, Pace pace)
        : caseName(caseName), paths(paths), output(output), pace(pace) {}

    const char* caseName;  // for logs
    Paths paths;
    Output output;
    Pace pace;
};

}  // namespace kelvane
