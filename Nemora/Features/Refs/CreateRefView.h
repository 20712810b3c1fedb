#pragma once

#include "Core/Utilities/Clock.h"
#include "Features/Refs/CreateRefKind.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QTabBar;
class QVBoxLayout;
class QWidget;

namespace nemora {

class PendingConfirmationAction;
class PrimaryButton;
class SecondaryButton;

// The small popup in which the user names a new branch or tag. The name field
// keeps only characters a ref name may have, and Create stays disabled until
// the whole name is one git accepts. Create closes the popup, then hands the
// name (and a tag's message, none when empty) to the host; Cancel and Escape
// only close it. Return and Escape are bound once, by the two buttons.
class CreateRefView : public QFrame {
    Q_OBJECT

public:
    using CreateBranch = std::function<void(const QString& name)>;
    using CreateTag = std::function<void(const QString& name, const std::optional<QString>& message)>;

    // What the host passes for a pending create case.
    struct Configuration {
        CreateRefKind kind = CreateRefKind::branch;
        // Shown under a branch's name; none shows nothing.
        std::optional<QString> branchBaseLabel;
        // Shown under a tag's name.
        QString tagRef;
        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    static constexpr int width = 420;

    // The kind and start points for `action` (a create case): its ref, else
    // the current branch, else nothing for a branch and "HEAD" for a tag.
    static Configuration configuration(const PendingConfirmationAction& action,
                                       const std::optional<std::string>& currentBranch);

    CreateRefView(const Configuration& configuration, CreateBranch onCreateBranch, CreateTag onCreateTag,
                  QWidget* parent = nullptr, Clock& clock = Clock::steady());

    CreateRefKind kind() const { return kind_; }
    void setKind(CreateRefKind kind);
    QString name() const;
    bool isValidName() const;
    // Ref line: what the ref shown under the name is; none while hidden.
    std::optional<QString> refText() const;

    SecondaryButton* cancelButton() const { return cancel_; }
    PrimaryButton* createButton() const { return create_; }

signals:
    // The popup closed, for any reason: the host clears its pending action.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildKindPicker(QVBoxLayout* layout);
    void buildNameRow(QVBoxLayout* layout);
    void buildRefRow(QVBoxLayout* layout);
    void buildMessageRow(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* layout, Clock& clock);
    void connectControls();
    void filterName(const QString& typed);
    void refresh();
    void submit();

    Configuration configuration_;
    CreateBranch onCreateBranch_;
    CreateTag onCreateTag_;
    CreateRefKind kind_;
    QTabBar* kindPicker_;
    QLabel* nameIcon_;
    QLineEdit* nameField_;
    QWidget* refRow_;
    QLabel* refLabel_;
    QWidget* messageRow_;
    QLineEdit* messageField_;
    SecondaryButton* cancel_;
    PrimaryButton* create_;
    // One creation per form, however Return and Create arrive.
    bool submitted_ = false;
};

}  // namespace nemora
