/*
 * Stores shared view settings per environment and finds them by walking up a QObject's parents.
 * Each getter gives resolve a reader for one optional field; resolve returns the nearest set
 * value, asks application() last, and the getter fills in the default. Setters and unset call
 * notify only when the stored state changes. Nothing is cached, so a view moved to another parent
 * gets that parent's values on its next read, but no signal tells it so.
 */
#include "DesignSystem/ViewEnvironment.h"

#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/ShortcutHintMonitor.h"

#include <QCoreApplication>

namespace nemora {

ViewEnvironment::ViewEnvironment(QObject* owner) : QObject(owner) {}

// The first call fixes the parent, so it must come after the application object is created. The
// pointer is not renewed once that object is gone.
ViewEnvironment& ViewEnvironment::application() {
    // Parented to the application so it goes with it, on the GUI thread.
    static ViewEnvironment* environment = new ViewEnvironment(QCoreApplication::instance());
    return *environment;
}

ViewEnvironment& ViewEnvironment::of(QObject* owner) {
    if (auto* existing = const_cast<ViewEnvironment*>(attached(owner))) return *existing;
    return *new ViewEnvironment(owner);
}

const ViewEnvironment* ViewEnvironment::attached(const QObject* owner) {
    // A recursive search could return the environment of a nested view and apply it to the whole
    // owner.
    return owner->findChild<ViewEnvironment*>(QString(), Qt::FindDirectChildrenOnly);
}

// The reader returns an optional, and being set is what ends the walk, not the value: false or a
// null monitor also hides what lies above. If a toolbar sets showButtonTitles to false and its
// window sets true, a button in the toolbar reads false. A null view goes straight to
// application().
template <typename Read>
auto ViewEnvironment::resolve(const QObject* view, Read read)
    -> decltype(read(std::declval<const ViewEnvironment&>())) {
    for (const QObject* object = view; object; object = object->parent()) {
        if (const ViewEnvironment* environment = attached(object)) {
            if (auto value = read(*environment)) return value;
        }
    }
    return read(application());
}

AnalyticsReporting& ViewEnvironment::analyticsReporter(const QObject* view) {
    static NoopAnalyticsReporter dropsEverything;
    const auto value = resolve(view, [](const ViewEnvironment& environment) { return environment.analyticsReporter_; });
    // The outer dereference opens the optional, the inner one the pointer, which is not null
    // because the setter takes a reference.
    return value ? **value : dropsEverything;
}

QColor ViewEnvironment::appAccentColor(const QObject* view) {
    const auto value = resolve(view, [](const ViewEnvironment& environment) { return environment.appAccentColor_; });
    return value ? *value : ColorResource::accent();
}

ShortcutHintMonitor* ViewEnvironment::shortcutHintMonitor(const QObject* view) {
    const auto value =
        resolve(view, [](const ViewEnvironment& environment) { return environment.shortcutHintMonitor_; });
    // A destroyed monitor still counts as set, so the result is null and not a monitor from
    // further up.
    return value ? value->data() : nullptr;
}

bool ViewEnvironment::showShortcutHints(const QObject* view) {
    return resolve(view, [](const ViewEnvironment& environment) { return environment.showShortcutHints_; })
        .value_or(true);
}

bool ViewEnvironment::showButtonTitles(const QObject* view) {
    return resolve(view, [](const ViewEnvironment& environment) { return environment.showButtonTitles_; })
        .value_or(true);
}

bool ViewEnvironment::animatesButtonTitles(const QObject* view) {
    return resolve(view, [](const ViewEnvironment& environment) { return environment.animatesButtonTitles_; })
        .value_or(true);
}

bool ViewEnvironment::reduceGlass(const QObject* view) {
    return resolve(view, [](const ViewEnvironment& environment) { return environment.reduceGlass_; })
        .value_or(false);
}

namespace {

template <typename T, typename U>
bool store(std::optional<T>& field, U&& value) {
    // The first value counts as a change even if it equals the default, because from then on it
    // hides the values above.
    if (field && *field == value) return false;
    field = std::forward<U>(value);
    return true;
}

}  // namespace

void ViewEnvironment::setAnalyticsReporter(AnalyticsReporting& reporter) {
    if (store(analyticsReporter_, &reporter)) notify();
}

void ViewEnvironment::setAppAccentColor(const QColor& color) {
    if (store(appAccentColor_, color)) notify();
}

void ViewEnvironment::setShortcutHintMonitor(ShortcutHintMonitor* monitor) {
    // A destroyed monitor compares as null, so setting null over it announces nothing.
    if (shortcutHintMonitor_ && shortcutHintMonitor_->data() == monitor) return;
    shortcutHintMonitor_ = QPointer<ShortcutHintMonitor>(monitor);
    notify();
}

void ViewEnvironment::setShowShortcutHints(bool value) {
    if (store(showShortcutHints_, value)) notify();
}

void ViewEnvironment::setShowButtonTitles(bool value) {
    if (store(showButtonTitles_, value)) notify();
}

void ViewEnvironment::setAnimatesButtonTitles(bool value) {
    if (store(animatesButtonTitles_, value)) notify();
}

void ViewEnvironment::setReduceGlass(bool value) {
    if (store(reduceGlass_, value)) notify();
}

void ViewEnvironment::unset(Entry entry) {
    bool wasSet = false;
    auto clear = [&wasSet](auto& field) {
        wasSet = field.has_value();
        field.reset();
    };
    // A new Entry needs its own case here; without one, unset would leave the field set and send
    // no signal.
    switch (entry) {
    case Entry::analyticsReporter: clear(analyticsReporter_); break;
    case Entry::appAccentColor: clear(appAccentColor_); break;
    case Entry::shortcutHintMonitor: clear(shortcutHintMonitor_); break;
    case Entry::showShortcutHints: clear(showShortcutHints_); break;
    case Entry::showButtonTitles: clear(showButtonTitles_); break;
    case Entry::animatesButtonTitles: clear(animatesButtonTitles_); break;
    case Entry::reduceGlass: clear(reduceGlass_); break;
    }
    if (wasSet) notify();
}

// Called after the field is written, so slots that re-read their entries get the new value. For
// the application's own environment both signals come from the same object.
void ViewEnvironment::notify() {
    emit changed();
    emit application().anyChanged();
}

}  // namespace nemora
