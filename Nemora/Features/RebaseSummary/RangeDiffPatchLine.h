#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace nemora {

// One line of the patch range-diff prints under a changed commit. The outer
// column says whether the line is only in the patch before the rebase
// (removed) or only after it (added); when that column is blank, the inner
// one is the commit's own diff marker.
struct RangeDiffPatchLine {
    enum class Kind { removed, added, commitRemoves, commitAdds, hunkHeader, context };

    Kind kind = Kind::context;
    // Without range-diff's four-space indentation, markers kept.
    QString text;

    explicit RangeDiffPatchLine(QStringView line);
    RangeDiffPatchLine(Kind kind, QString text) : kind(kind), text(std::move(text)) {}

    // One line per "\n"-separated piece, in order; a trailing newline gives a
    // last, empty line.
    static std::vector<RangeDiffPatchLine> parse(QStringView patch);

    friend bool operator==(const RangeDiffPatchLine&, const RangeDiffPatchLine&) = default;
};

}  // namespace nemora
