/*
 * Splits range-diff patch text into lines and gives each a kind from its first one or two
 * characters. parse() cuts at newlines, and the constructor strips the indentation before
 * classify() looks at the markers.
 */
#include "Features/RebaseSummary/RangeDiffPatchLine.h"

namespace nemora {

namespace {

RangeDiffPatchLine::Kind classify(QStringView text) {
    using Kind = RangeDiffPatchLine::Kind;
    if (text.isEmpty()) return Kind::context;
    switch (text[0].unicode()) {
    // The outer marker wins: "-+x" is removed, whereas " +x" is commitAdds.
    case '-': return Kind::removed;
    case '+': return Kind::added;
    case '@': return Kind::hunkHeader;
    case ' ':
        // A lone space has no inner marker to read.
        if (text.size() < 2) return Kind::context;
        switch (text[1].unicode()) {
        case '@': return Kind::hunkHeader;
        case '-': return Kind::commitRemoves;
        case '+': return Kind::commitAdds;
        default: return Kind::context;
        }
    default: return Kind::context;
    }
}

}  // namespace

RangeDiffPatchLine::RangeDiffPatchLine(QStringView line) {
    const QStringView indent = u"    ";
    // At most one indentation is removed, so "     +x" with five spaces becomes " +x".
    const QStringView rest = line.startsWith(indent) ? line.mid(indent.size()) : line;
    kind = classify(rest);
    text = rest.toString();
}

std::vector<RangeDiffPatchLine> RangeDiffPatchLine::parse(QStringView patch) {
    std::vector<RangeDiffPatchLine> lines;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = patch.indexOf(QLatin1Char('\n'), start);
        // The rest after the last newline is also a line, so an empty patch gives one empty
        // context line.
        if (end < 0) {
            lines.emplace_back(patch.mid(start));
            break;
        }
        lines.emplace_back(patch.mid(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace nemora
