#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

class QPainter;

namespace nemora {

// The author column of a commit row: a tray for a stash, an accent dot for
// a merge, else the author's picture. Stateless, for list delegates; the
// picture comes from the caller (AvatarLoader::image).
class CommitIconPainter {
public:
    enum class Kind { stash, merge, avatar };

    static constexpr int stashWidth = 24;
    static constexpr int mergeWidth = 12;
    static constexpr int avatarSize = 24;

    static Kind kind(bool isStashCommit, bool isMerge);
    // The square the icon takes, centred in `rect`.
    static QRect iconRect(const QRect& rect, Kind kind);
    static void paint(QPainter& painter, const QRect& rect, Kind kind, const QColor& accentColor,
                      const std::optional<QImage>& avatar);
};

}  // namespace nemora
