#include "App/Shell/RootViewScreens.h"

#include "App/Shell/NemoraApp.h"
#include "Core/Utilities/Localized.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int titlePointSize = 22;

QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(titlePointSize);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Stands in for the start screen: the name, open and clone.
QWidget* standInPicker(AppCoordinator& coordinator, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("repositoryPicker"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(title(Localized(QStringLiteral("welcome.repoPicker.appName")), view));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* open = new QPushButton(Localized(QStringLiteral("app.menu.openRepo")), view);
    open->setObjectName(QStringLiteral("openRepository"));
    QObject::connect(open, &QPushButton::clicked, &coordinator, [&coordinator] { coordinator.openRepo(); });
    auto* clone = new QPushButton(Localized(QStringLiteral("app.menu.cloneRepo")), view);
    clone->setObjectName(QStringLiteral("cloneRepository"));
    QObject::connect(clone, &QPushButton::clicked, &coordinator,
                     [&coordinator] { coordinator.setIsPresentingClone(true); });
    buttons->addWidget(open);
    buttons->addWidget(clone);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    return view;
}

QDialog* standInDialog(const QString& heading, const QString& button, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(title(heading, dialog));
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(button, QDialogButtonBox::AcceptRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(box);
    dialog->resize(420, 200);
    return dialog;
}

}  // namespace

RootViewScreens RootViewScreens::standard() {
    RootViewScreens screens;
    // The start screen, welcome, clone form and settings views go here as they land.
    screens.picker = standInPicker;
    screens.firstRunWelcome = [](std::function<void()> onDone, QWidget* parent) {
        QDialog* dialog = standInDialog(NemoraApp::appName(), Localized(QStringLiteral("app.firstRun.continue")), parent);
        dialog->setObjectName(QStringLiteral("firstRunWelcome"));
        QObject::connect(dialog, &QDialog::accepted, dialog, [onDone = std::move(onDone)] { onDone(); });
        return dialog;
    };
    screens.clone = [](CloneAction, QWidget* parent) {
        QDialog* dialog = standInDialog(Localized(QStringLiteral("app.menu.cloneRepo")),
                                        Localized(QStringLiteral("global.cancel")), parent);
        dialog->setObjectName(QStringLiteral("cloneForm"));
        return dialog;
    };
    screens.settings = [](QWidget* parent) {
        auto* view = new QWidget(parent);
        view->setObjectName(QStringLiteral("settingsContent"));
        return view;
    };
    screens.repository = MainViewSlots::standard();
    return screens;
}

}  // namespace nemora
