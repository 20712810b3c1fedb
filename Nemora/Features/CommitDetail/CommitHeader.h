#pragma once

#include "Core/Utilities/RelativeDateFormatter.h"

#include <kelvane/Models/Commit.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace nemora {

class AvatarImage;
class AvatarLoader;
class ElidedLabel;

// The top of the commit detail pane: the short hash (a click copies the full
// id), the first parent's short hash (a click selects that commit; a root
// commit shows none, a merge only its first parent), the selectable title
// and body, and the author with the date relative to now and the exact UTC
// time as its tooltip.
class CommitHeader : public QWidget {
    Q_OBJECT

public:
    explicit CommitHeader(AvatarLoader* avatars = nullptr, RelativeDateFormatter dates = {}, QWidget* parent = nullptr);

    void setCommit(const kelvane::Commit& commit);
    const kelvane::Commit& commit() const { return commit_; }
    void copyHash() const;
    void selectParent();
    // Rewrites the relative date against the clock's now.
    void refreshDate();

    // Hidden for a root commit.
    QLabel* titleLabel() const;

    // "2024-03-05T14:07:09Z": seconds, always UTC, whatever the local zone.
    static QString isoTimestamp(double secondsSinceEpoch);
    static QString shortHash(const std::string& id);

signals:
    // The first parent's full id, when the user asks for it.
    void parentSelected(const std::string& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QHBoxLayout* buildHashRow();
    QWidget* buildMessage();
    QWidget* buildAuthorBlock(AvatarLoader* avatars);
    void showAuthorMenu(const QPoint& at);

    RelativeDateFormatter dates_;
    kelvane::Commit commit_;
    QPushButton* hashButton_;
    QWidget* parentBlock_;
    QPushButton* parentButton_;
    ElidedLabel* title_;
    QLabel* body_;
    AvatarImage* avatar_ = nullptr;
    QLabel* author_;
    QLabel* date_;
    QWidget* authorBlock_;
};

}  // namespace nemora
