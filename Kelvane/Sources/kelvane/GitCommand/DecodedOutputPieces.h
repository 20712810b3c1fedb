#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvane {

// Turns git's raw output, arriving in arbitrary chunks, into pieces that end
// just after a separator byte, each decoded as the whole output would be
// (ill-formed UTF-8 becomes U+FFFD). The separator is ASCII, so no cut
// splits a character or an ill-formed sequence. With `keepBytes` the pieces
// keep git's bytes: names that go back to git must name the same file.
class DecodedOutputPieces {
public:
    using Take = std::function<void(std::string_view text)>;

    DecodedOutputPieces(char separator, Take take, bool keepBytes = false)
        : separator_(separator), keepBytes_(keepBytes), take_(std::move(take)) {}

    void feed(std::string_view bytes);
    // Hands on what follows the last separator, if anything.
    void finish();

private:
    void handOn(std::string_view bytes);

    char separator_;
    bool keepBytes_;
    Take take_;
    std::string pending_;
};

}  // namespace kelvane
