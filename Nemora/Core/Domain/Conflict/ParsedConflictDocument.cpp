/*
 * Turns a parsed conflict document back into file text. The render method walks the segments in
 * order, copies plain lines and asks the callback what to write for each conflict. One LineWriter
 * appends straight into the result, so plain, chosen and marker lines share one separator rule.
 */
#include "Core/Domain/Conflict/ParsedConflictDocument.h"

#include <string_view>

namespace nemora {

namespace {

// Puts the separator before each line except the first, so a final line break comes only from a
// last empty line: "a" and "" give "a\n".
class LineWriter {
public:
    LineWriter(std::string& out, std::string_view separator) : out_(out), separator_(separator) {}

    void write(std::string_view line) {
        if (!first_) out_ += separator_;
        first_ = false;
        out_ += line;
    }

    void writeMarker(std::string_view marker, std::string_view label) {
        if (!first_) out_ += separator_;
        first_ = false;
        out_ += marker;
        if (!label.empty()) {
            out_ += ' ';
            out_ += label;
        }
    }

    void writeAll(const std::vector<std::string>& lines) {
        for (const auto& line : lines) write(line);
    }

private:
    std::string& out_;
    std::string_view separator_;
    bool first_ = true;
};

void writeBlock(LineWriter& writer, const ConflictHunk& hunk) {
    writer.writeMarker("<<<<<<<", hunk.oursLabel);
    writer.writeAll(hunk.oursLineTexts);
    if (hunk.hasBaseSection()) {
        writer.writeMarker("|||||||", hunk.baseLabel ? std::string_view(*hunk.baseLabel) : std::string_view("base"));
        writer.writeAll(hunk.baseLineTexts);
    }
    writer.writeMarker("=======", {});
    writer.writeAll(hunk.theirsLineTexts);
    writer.writeMarker(">>>>>>>", hunk.theirsLabel);
}

}  // namespace

ParsedConflictDocument::Rendered ParsedConflictDocument::render(
    const std::function<HunkRendering(const ConflictHunk&)>& choose) const {
    Rendered result;
    std::size_t estimate = 0;
    // Only a capacity hint: markers and chosen lines can exceed it, and the string then grows.
    for (const auto& line : oursLines) estimate += line.size() + lineEnding.size();
    result.content.reserve(estimate);

    LineWriter writer(result.content, lineEnding);
    for (const auto& segment : fileSegments) {
        if (segment.isLine()) {
            writer.write(segment.text);
            continue;
        }
        // The cast turns a negative index into a huge one, so at() throws for it too.
        const ConflictHunk& hunk = hunks.at(static_cast<std::size_t>(segment.hunkIndex));
        const HunkRendering rendering = choose(hunk);
        if (rendering.resolvedLines) {
            // A present but empty list writes nothing, not even a separator, so the block
            // vanishes.
            writer.writeAll(*rendering.resolvedLines);
        } else {
            writeBlock(writer, hunk);
            result.allResolved = false;
        }
    }
    return result;
}

}  // namespace nemora
