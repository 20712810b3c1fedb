#include "Core/Git/RepositoryWatchEventFilter.h"

#include <QSet>
#include <QStringList>

#include <array>

namespace nemora {

namespace {

// Build output, dependency and tool caches: a build or install writes
// thousands of files there that no working-tree list shows.
const QSet<QString>& ignoredDirectoryNames() {
    static const QSet<QString> names{
        QStringLiteral("node_modules"),  QStringLiteral(".build"),       QStringLiteral("DerivedData"),
        QStringLiteral("__pycache__"),   QStringLiteral(".gradle"),      QStringLiteral("Pods"),
        QStringLiteral(".venv"),         QStringLiteral("venv"),         QStringLiteral(".tox"),
        QStringLiteral(".mypy_cache"),   QStringLiteral(".pytest_cache"), QStringLiteral(".next"),
        QStringLiteral(".nuxt"),         QStringLiteral(".turbo"),       QStringLiteral(".parcel-cache"),
        QStringLiteral(".cache"),        QStringLiteral("target"),
    };
    return names;
}

// Editor and temporary files, anywhere in the tree.
constexpr std::array temporaryFragments{".swp", ".tmp", "tmp_obj_", "~", ".nosync", ".xcuserstate"};

const QString gitPrefix = QStringLiteral(".git/");

const QString watchedIndexPath = QStringLiteral(".git/index");

// git's own bookkeeping: temporary indexes, every fetch and every object
// write. The index itself counts: staging in a terminal changes it, and a
// status refreshing file statistics rewrites it; only its entries tell which.
bool isGitBookkeeping(const QString& path) {
    if (path.startsWith(QLatin1String(".git/index."))) return true;
    if (path == QLatin1String(".git/FETCH_HEAD") || path == QLatin1String(".git/ORIG_HEAD")) return true;
    if (path == QLatin1String(".git/objects") || path.startsWith(QLatin1String(".git/objects/"))) return true;
    return path.endsWith(QLatin1String(".lock"));
}

bool hasIgnoredComponent(const QString& path) {
    const auto& names = ignoredDirectoryNames();
    for (const auto& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (names.contains(component)) return true;
    }
    return false;
}

}  // namespace

bool RepositoryWatchEventFilter::isRelevant(const QString& relativePath) {
    if (relativePath.startsWith(gitPrefix) && isGitBookkeeping(relativePath)) return false;
    for (const char* fragment : temporaryFragments) {
        if (relativePath.contains(QLatin1String(fragment))) return false;
    }
    return !hasIgnoredComponent(relativePath);
}

bool RepositoryWatchEventFilter::isIgnoredDirectory(const QString& relativePath) {
    if (relativePath == QLatin1String(".git/objects") || relativePath.startsWith(QLatin1String(".git/objects/"))) {
        return true;
    }
    return hasIgnoredComponent(relativePath);
}

bool RepositoryWatchEventFilter::isReferenceChange(const QString& relativePath) {
    // Dropping a stash other than the newest rewrites only the stash's reflog.
    return relativePath == QLatin1String(".git/HEAD") || relativePath == QLatin1String(".git/packed-refs") ||
           relativePath.startsWith(QLatin1String(".git/refs/")) ||
           relativePath == QLatin1String(".git/logs/refs/stash");
}

bool RepositoryWatchEventFilter::isIndexChange(const QString& relativePath) { return relativePath == watchedIndexPath; }

}  // namespace nemora
