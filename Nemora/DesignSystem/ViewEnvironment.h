#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <optional>

namespace nemora {

class AnalyticsReporting;
class ShortcutHintMonitor;

// Values many views share without handing them down one by one. An
// environment belongs to a QObject (`of`) and covers its subtree; a view
// reads an entry from the nearest environment on itself or an ancestor that
// sets it, then from application(), else the entry's default:
//
//   entry                  default
//   analyticsReporter      a reporter that drops every event
//   appAccentColor         the colour resource "AccentColor"
//   shortcutHintMonitor    none
//   showShortcutHints      true
//   showButtonTitles       true
//   animatesButtonTitles   true
//   reduceGlass            false (no settings above: glass is never reduced)
//
// Views re-read their entries on application()'s anyChanged().
class ViewEnvironment : public QObject {
    Q_OBJECT

public:
    enum class Entry {
        analyticsReporter,
        appAccentColor,
        shortcutHintMonitor,
        showShortcutHints,
        showButtonTitles,
        animatesButtonTitles,
        reduceGlass,
    };

    // The environment above every view, set by the application entry.
    static ViewEnvironment& application();
    // The environment `owner` gives its subtree, made on first use as its child.
    static ViewEnvironment& of(QObject* owner);

    static AnalyticsReporting& analyticsReporter(const QObject* view);
    static QColor appAccentColor(const QObject* view);
    static ShortcutHintMonitor* shortcutHintMonitor(const QObject* view);
    static bool showShortcutHints(const QObject* view);
    static bool showButtonTitles(const QObject* view);
    static bool animatesButtonTitles(const QObject* view);
    static bool reduceGlass(const QObject* view);

    // The reporter and the monitor are not owned; a destroyed monitor reads
    // as none. Setting a null monitor hides one set above.
    void setAnalyticsReporter(AnalyticsReporting& reporter);
    void setAppAccentColor(const QColor& color);
    void setShortcutHintMonitor(ShortcutHintMonitor* monitor);
    void setShowShortcutHints(bool value);
    void setShowButtonTitles(bool value);
    void setAnimatesButtonTitles(bool value);
    void setReduceGlass(bool value);
    // Stops setting `entry` here, so the value from above shows through.
    void unset(Entry entry);

signals:
    // An entry of this environment changed.
    void changed();
    // On application() only: an entry of any environment changed.
    void anyChanged();

private:
    explicit ViewEnvironment(QObject* owner);
    static const ViewEnvironment* attached(const QObject* owner);
    template <typename Read>
    static auto resolve(const QObject* view, Read read) -> decltype(read(std::declval<const ViewEnvironment&>()));
    void notify();

    std::optional<AnalyticsReporting*> analyticsReporter_;
    std::optional<QColor> appAccentColor_;
    std::optional<QPointer<ShortcutHintMonitor>> shortcutHintMonitor_;
    std::optional<bool> showShortcutHints_;
    std::optional<bool> showButtonTitles_;
    std::optional<bool> animatesButtonTitles_;
    std::optional<bool> reduceGlass_;
};

}  // namespace nemora
