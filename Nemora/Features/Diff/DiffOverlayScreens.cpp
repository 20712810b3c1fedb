#include "Features/Diff/DiffOverlayScreens.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace nemora {

namespace {

// The label is the receiver of the connection, so the updates end with the label. The selection is
// captured by reference and must outlive it.
QWidget* conflictPlaceholder(ConflictViewModel&, RepositorySelectionController& selection, QWidget* parent) {
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    auto* label = new PlainLabel(screen);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    const auto show = [label, &selection] {
        const auto file = selection.selectedFile();
        label->setText(file ? visibleText(QString::fromStdString(file->path())) : QString());
    };
    QObject::connect(&selection, &RepositorySelectionController::selectedFileChanged, label, show);
    // The signal reports changes only, so the file already selected has to be shown by hand.
    show();
    return screen;
}

QWidget* batchPlaceholder(const ConflictBatchProgressArguments& arguments, QWidget* parent) {
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    auto* rows = new QWidget(screen);
    layout->addWidget(rows);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    const auto addButton = [screen, buttons](const QString& title, const std::function<void()>& action) {
        auto* button = new QPushButton(title, screen);
        QObject::connect(button, &QPushButton::clicked, screen, [action] {
            // Calling an empty std::function throws, so a callback that was left unset makes the
            // button do nothing.
            if (action) action();
        });
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("Cancel"), arguments.onCancel);
    addButton(QStringLiteral("Resume"), arguments.onResume);
    addButton(QStringLiteral("Close"), arguments.onClose);

    QPointer<ConflictBatchResolveProgress> progress(arguments.progress);
    // Captures the arguments by value, because it runs again on later signals, when the caller's
    // reference may no longer be valid.
    const auto fill = [rows, progress, arguments] {
        // A widget accepts no second layout while it has one, so the old layout must go before a
        // new one is made. Deleting a layout leaves its widgets alive, which is why they are
        // removed separately.
        delete rows->layout();
        qDeleteAll(rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        auto* list = new QVBoxLayout(rows);
        // Once the progress object is gone the list simply stays empty.
        if (!progress) return;
        for (const auto& entry : progress->files()) {
            auto* row = new QHBoxLayout();
            row->addWidget(new PlainLabel(visibleText(QString::fromStdString(entry.file.path())), rows), 1);
            // The file is copied into the handler, so a button does not depend on the entry in the
            // progress list.
            const auto add = [rows, row, file = entry.file](const QString& title,
                                                              const std::function<void(const kelvane::WorkingTreeFile&)>& action) {
                auto* button = new QPushButton(title, rows);
                QObject::connect(button, &QPushButton::clicked, rows, [action, file] {
                    if (action) action(file);
                });
                row->addWidget(button);
            };
            add(QStringLiteral("Open"), arguments.onOpen);
            add(QStringLiteral("Keep"), arguments.onKeep);
            add(QStringLiteral("Delete"), arguments.onDelete);
            list->addLayout(row);
        }
    };
    if (progress) QObject::connect(progress.data(), &ConflictBatchResolveProgress::filesChanged, rows, fill);
    fill();
    return screen;
}

}  // namespace

DiffOverlayScreens DiffOverlayScreens::placeholders() { return {&conflictPlaceholder, &batchPlaceholder}; }

}  // namespace nemora
