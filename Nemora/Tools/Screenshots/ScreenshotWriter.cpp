/*
 * Takes each scene in turn through prepare, show, settle, grab, save and a check for missing text,
 * collecting problems as messages instead of stopping at the first. Scenes share one context and
 * run in the given order, so what one leaves open is still there for the next.
 */
#include "Tools/Screenshots/ScreenshotWriter.h"

#include "Tools/Screenshots/LineTableInkCheck.h"
#include "Tools/Screenshots/SceneWait.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <exception>

namespace nemora {

QStringList ScreenshotWriter::write(const std::vector<ScreenshotScene>& scenes, ScreenshotContext& context) const {
    QStringList failures;
    // mkpath also succeeds when the folder already exists, so a repeated run passes; without a
    // folder no scene is tried.
    if (!QDir().mkpath(folder_)) {
        failures << QStringLiteral("cannot create the folder %1").arg(folder_);
        return failures;
    }
    for (const ScreenshotScene& scene : scenes) {
        QWidget* widget = nullptr;
        try {
            widget = scene.prepare(context);
        } catch (const std::exception& failure) {
            // A scene that fails to prepare, or returns null below, is skipped without its finish
            // being called.
            failures << QStringLiteral("%1: %2").arg(scene.name, QString::fromUtf8(failure.what()));
            continue;
        }
        if (!widget) {
            failures << QStringLiteral("%1: nothing to show").arg(scene.name);
            continue;
        }
        if (!widget->isVisible()) widget->show();
        // Layouts done and motions ended: the screen as the user sees it
        // once it holds still. A spinner never does; it is taken running.
        SceneWait::settle(*widget);
        const QPixmap picture = widget->grab();
        if (picture.isNull() || picture.size().isEmpty()) {
            failures << QStringLiteral("%1: the picture is empty").arg(scene.name);
            if (scene.finish) scene.finish(context);
            continue;
        }
        const QString path = QDir(folder_).filePath(scene.name + QStringLiteral(".png"));
        // A failed save does not end the scene: the text check still runs, so one scene can add
        // two messages.
        if (!picture.save(path, "PNG")) failures << QStringLiteral("%1: cannot write %2").arg(scene.name, path);
        // Written all the same, so that the fault can be looked at.
        const QStringList blank = LineTableInkCheck::rowsWithoutText(*widget, picture.toImage());
        if (!blank.isEmpty()) {
            // The count covers all blank rows but only the first three are quoted: with five, the
            // message says 5 and lists three.
            failures << QStringLiteral("%1: %2 line table rows drawn without their text: %3")
                            .arg(scene.name)
                            .arg(blank.size())
                            .arg(blank.mid(0, 3).join(QStringLiteral("; ")));
        }
        // Comes last because the text check still reads the widget that finish may take off view.
        if (scene.finish) scene.finish(context);
    }
    return failures;
}

}  // namespace nemora
