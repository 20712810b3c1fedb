#include "Core/Services/WorkspaceService.h"

#include "Core/Services/PathBookmarkProvider.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/Observable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace nemora {

namespace {

QString workspaceKey(const char* key) {
    return QString::fromLatin1(key);
}

struct DecodedList {
    QList<Workspace> workspaces;
    bool isArray = false;
    bool isComplete = false;  // every record decoded
};

// Decodes record by record, so one damaged record costs only itself.
DecodedList decodeWorkspaces(const QString& text) {
    DecodedList result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return result;
    result.isArray = true;
    result.isComplete = true;
    for (const QJsonValue& record : document.array()) {
        if (auto workspace = Workspace::fromJson(record)) {
            result.workspaces.append(*workspace);
        } else {
            result.isComplete = false;
        }
    }
    return result;
}

QString encodeWorkspaces(const QList<Workspace>& workspaces) {
    QJsonArray array;
    for (const auto& workspace : workspaces) array.append(workspace.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QSet<QString> storedWorkspaceIDs(const QList<Workspace>& workspaces) {
    QSet<QString> ids;
    for (const auto& workspace : workspaces) ids.insert(workspace.id());
    return ids;
}

// Another running program may have changed the stored list since this one
// last wrote it: what this one added or kept stays in its order, what it
// dropped goes, and what only the other one added follows.
QList<Workspace> mergedWorkspaces(const QList<Workspace>& ours, const QSet<QString>& lastWritten,
                                  const QList<Workspace>& stored, int limit) {
    const QSet<QString> storedIDs = storedWorkspaceIDs(stored);
    const QSet<QString> ourIDs = storedWorkspaceIDs(ours);
    QList<Workspace> merged;
    for (const auto& workspace : ours) {
        // One we had written and that is gone from the file was closed elsewhere.
        if (storedIDs.contains(workspace.id()) || !lastWritten.contains(workspace.id())) merged.append(workspace);
    }
    for (const auto& workspace : stored) {
        if (!ourIDs.contains(workspace.id()) && !lastWritten.contains(workspace.id())) merged.append(workspace);
    }
    if (limit > 0 && merged.size() > limit) merged.resize(limit);
    return merged;
}

QString lastPathComponent(const QUrl& url) {
    return QFileInfo(QDir::cleanPath(url.toLocalFile())).fileName();
}

QString canonicalPath(const QUrl& url) {
    const QString clean = QDir::cleanPath(url.toLocalFile());
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? clean : canonical;
}

}  // namespace

WorkspaceService::WorkspaceService(UserDefaults& defaults, std::shared_ptr<BookmarkProvider> bookmarks,
                                   QObject* parent)
    : WorkspaceServiceProtocol(parent),
      defaults_(defaults),
      bookmarks_(bookmarks ? std::move(bookmarks) : std::make_shared<PathBookmarkProvider>()) {
    const auto storedWorkspaces = defaults_.string(workspaceKey(workspacesKey));
    const QString workspacesText = storedWorkspaces.value_or(QStringLiteral("[]"));
    const DecodedList workspaces = decodeWorkspaces(workspacesText);
    workspaces_ = workspaces.workspaces;
    keepStoredWorkspaces_ = defaults_.contains(workspaceKey(workspacesKey)) && !workspaces.isComplete;

    const auto storedRecent = defaults_.string(workspaceKey(recentWorkspacesKey));
    const DecodedList recent = decodeWorkspaces(storedRecent.value_or(workspacesText));
    recentWorkspaces_ = recent.isArray ? recent.workspaces : workspaces_;
    keepStoredRecentWorkspaces_ = defaults_.contains(workspaceKey(recentWorkspacesKey)) && !recent.isComplete;
    // What the file holds: a recent list copied from the workspaces is not in it yet.
    writtenWorkspaceIDs_ = storedWorkspaceIDs(workspaces_);
    if (storedRecent && recent.isArray) writtenRecentWorkspaceIDs_ = storedWorkspaceIDs(recentWorkspaces_);

    std::optional<Workspace> current;
    if (const auto selected = defaults_.string(workspaceKey(selectedRepositoryKey))) {
        for (const auto& workspace : workspaces_) {
            if (workspace.id() == *selected) {
                current = workspace;
                break;
            }
        }
    }
    setCurrentWorkspace(current);
}

QUrl WorkspaceService::folderURL(const QUrl& url) {
    if (!url.isLocalFile()) return url;
    QString path = QDir::cleanPath(url.toLocalFile());
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return QUrl::fromLocalFile(path);
}

void WorkspaceService::setWorkspaces(QList<Workspace> workspaces) {
    if (workspaces_ == workspaces) return;
    workspaces_ = std::move(workspaces);
    keepStoredWorkspaces_ = false;
    emit workspacesChanged();
}

void WorkspaceService::setRecentWorkspaces(QList<Workspace> workspaces) {
    if (recentWorkspaces_ == workspaces) return;
    recentWorkspaces_ = std::move(workspaces);
    keepStoredRecentWorkspaces_ = false;
    emit recentWorkspacesChanged();
}

void WorkspaceService::setCurrentWorkspace(std::optional<Workspace> workspace) {
    const bool changed = assignIfChanged(currentWorkspace_, std::move(workspace));
    save();
    if (changed) emit currentWorkspaceChanged();
}

void WorkspaceService::workspacesEdited() {
    keepStoredWorkspaces_ = false;
    emit workspacesChanged();
}

void WorkspaceService::recentWorkspacesEdited() {
    keepStoredRecentWorkspaces_ = false;
    emit recentWorkspacesChanged();
}

void WorkspaceService::save() {
    QStringList keys;
    if (!keepStoredWorkspaces_) keys.append(workspaceKey(workspacesKey));
    if (!keepStoredRecentWorkspaces_) keys.append(workspaceKey(recentWorkspacesKey));
    if (!keys.isEmpty()) {
        // Two programs that each write their whole list would lose each other's.
        defaults_.update(keys, [this](QVariantMap& stored) {
            auto merge = [&stored](const char* key, const QList<Workspace>& ours, const QSet<QString>& lastWritten,
                                   int limit) {
                const DecodedList current = decodeWorkspaces(stored.value(workspaceKey(key)).toString());
                const QList<Workspace> merged = mergedWorkspaces(ours, lastWritten, current.workspaces, limit);
                stored.insert(workspaceKey(key), encodeWorkspaces(merged));
            };
            if (!keepStoredWorkspaces_) merge(workspacesKey, workspaces_, writtenWorkspaceIDs_, 0);
            if (!keepStoredRecentWorkspaces_)
                merge(recentWorkspacesKey, recentWorkspaces_, writtenRecentWorkspaceIDs_, recentLimit);
        });
        if (!keepStoredWorkspaces_) writtenWorkspaceIDs_ = storedWorkspaceIDs(workspaces_);
        if (!keepStoredRecentWorkspaces_) writtenRecentWorkspaceIDs_ = storedWorkspaceIDs(recentWorkspaces_);
    }
    if (currentWorkspace_) {
        defaults_.setString(workspaceKey(selectedRepositoryKey), currentWorkspace_->id());
    } else {
        defaults_.remove(workspaceKey(selectedRepositoryKey));
    }
}

void WorkspaceService::addOrSelectWorkspace(const QUrl& folder) {
    const QUrl path = folderURL(folder);
    const QByteArray bookmark = bookmarks_->createBookmark(path);
    const Workspace workspace{lastPathComponent(path), path, bookmark};

    const auto existing = std::find_if(workspaces_.begin(), workspaces_.end(),
                                       [&](const Workspace& w) { return w.id() == workspace.id(); });
    if (existing != workspaces_.end()) {
        *existing = workspace;
    } else {
        workspaces_.append(workspace);
    }
    workspacesEdited();
    addRecentWorkspace(workspace);
    setCurrentWorkspace(workspace);
}

QUrl WorkspaceService::selectWorkspace(const Workspace& workspace) {
    const auto resolution = bookmarks_->resolveBookmark(workspace.bookmark);
    const Workspace refreshed = refreshedWorkspace(workspace, resolution.url, resolution.isStale);
    replaceWorkspace(workspace, refreshed);
    addRecentWorkspace(refreshed);
    setCurrentWorkspace(refreshed);
    return refreshed.path;
}

Workspace WorkspaceService::refreshedWorkspace(const Workspace& workspace, const QUrl& resolvedURL, bool isStale) {
    if (!isStale && canonicalPath(resolvedURL) == canonicalPath(workspace.path)) return workspace;
    const QUrl path = folderURL(resolvedURL);
    return Workspace{lastPathComponent(path), path, bookmarks_->createBookmark(path)};
}

void WorkspaceService::replaceWorkspace(const Workspace& old, const Workspace& replacement) {
    const QString oldId = old.id();
    const QString newId = replacement.id();
    auto moved = [&](const Workspace& w) { return w.id() == oldId && w.id() != newId; };
    workspaces_.removeIf(moved);
    recentWorkspaces_.removeIf(moved);
    const auto existing = std::find_if(workspaces_.begin(), workspaces_.end(),
                                       [&](const Workspace& w) { return w.id() == newId; });
    if (existing != workspaces_.end()) {
        *existing = replacement;
    } else {
        workspaces_.append(replacement);
    }
    workspacesEdited();
    recentWorkspacesEdited();
}

void WorkspaceService::addRecentWorkspace(const Workspace& workspace) {
    const QString id = workspace.id();
    recentWorkspaces_.removeIf([&](const Workspace& w) { return w.id() == id; });
    recentWorkspaces_.prepend(workspace);
    if (recentWorkspaces_.size() > recentLimit) recentWorkspaces_.resize(recentLimit);
    recentWorkspacesEdited();
}

void WorkspaceService::removeWorkspace(const QString& id) {
    const auto found =
        std::find_if(workspaces_.begin(), workspaces_.end(), [&](const Workspace& w) { return w.id() == id; });
    if (found == workspaces_.end()) return;
    workspaces_.erase(found);
    workspacesEdited();
    persistAfterRemoving(id);
}

void WorkspaceService::forgetWorkspace(const QString& id) {
    auto matches = [&](const Workspace& w) { return w.id() == id; };
    if (workspaces_.removeIf(matches) > 0) workspacesEdited();
    if (recentWorkspaces_.removeIf(matches) > 0) recentWorkspacesEdited();
    persistAfterRemoving(id);
}

void WorkspaceService::persistAfterRemoving(const QString& id) {
    if (currentWorkspace_ && currentWorkspace_->id() == id) {
        setCurrentWorkspace(std::nullopt);
    } else {
        save();
    }
}

}  // namespace nemora
