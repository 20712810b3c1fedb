/*
 * Finds a repository's origin URL by reading git's files directly and turns it into provider,
 * owner and name. origin() chains the two halves: originURL() locates the config, if need be
 * through a linked work tree's pointer files, and parseOriginURL() extracts the address that
 * parseURL() then interprets. Each step returns nothing when its input is missing or does not fit,
 * and that ends the chain.
 */
#include "Core/Services/Hosting/GitHubRemote.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

namespace nemora {

namespace {

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// The comparison is exact. QUrl already lower-cases the host of a full URL, so capitals there do
// not matter.
std::optional<GitAuthProvider> providerForHost(const QString& candidate) {
    for (GitAuthProvider provider : allGitAuthProviders) {
        if (candidate == host(provider)) return provider;
    }
    return std::nullopt;
}

// A small text file as UTF-8; nothing when it cannot be read or decoded.
std::optional<QString> readRemoteConfigFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<GitHubRemote> GitHubRemote::origin(const QString& repositoryPath) {
    const auto url = originURL(repositoryPath);
    if (!url) return std::nullopt;
    return parseURL(*url);
}

std::optional<QString> GitHubRemote::originURL(const QString& repositoryPath) {
    const auto config = readRemoteConfigFile(repositoryPath + QStringLiteral("/.git/config"));
    if (config) return parseOriginURL(*config);
    // A linked work tree: ".git" names its folder, whose "commondir" leads
    // to the repository's own (which holds the config).
    const auto pointer = readRemoteConfigFile(repositoryPath + QStringLiteral("/.git"));
    if (!pointer || !pointer->startsWith(QLatin1String("gitdir:"))) return std::nullopt;
    // Skips the seven characters of "gitdir:". With "gitdir: ../repo/.git/worktrees/w" the folder
    // becomes "<repositoryPath>/../repo/.git/worktrees/w".
    QString gitDir = pointer->mid(7).trimmed();
    if (QDir::isRelativePath(gitDir)) gitDir = repositoryPath + QLatin1Char('/') + gitDir;
    return originURLInGitFolder(gitDir);
}

std::optional<QString> GitHubRemote::originURLInGitFolder(const QString& gitFolder) {
    QString gitDir = gitFolder;
    // A "commondir" of "../.." leads from ".git/worktrees/w" back to ".git". Without that file the
    // given folder is taken to hold the config itself.
    if (const auto common = readRemoteConfigFile(gitDir + QStringLiteral("/commondir"))) {
        const QString commonDir = common->trimmed();
        gitDir = QDir::isRelativePath(commonDir) ? gitDir + QLatin1Char('/') + commonDir : commonDir;
    }
    const auto shared = readRemoteConfigFile(gitDir + QStringLiteral("/config"));
    if (!shared) return std::nullopt;
    return parseOriginURL(*shared);
}

std::optional<QString> GitHubRemote::parseOriginURL(const QString& config) {
    bool inOrigin = false;
    for (const QString& rawLine : config.split(QLatin1Char('\n'))) {
        const QString line = trimmedOfSpacesAndTabs(rawLine);
        if (line == QLatin1String("[remote \"origin\"]")) {
            inOrigin = true;
            continue;
        }
        if (!inOrigin) continue;
        // The next section header ends the search, so a "url" belonging to another remote is never
        // returned.
        if (line.startsWith(QLatin1Char('['))) return std::nullopt;
        if (!line.startsWith(QLatin1String("url"))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        // Cut at the first "=", so any later one stays part of the address.
        const QString url = trimmedOfSpacesAndTabs(line.mid(equals + 1));
        if (url.isEmpty()) return std::nullopt;
        return url;
    }
    return std::nullopt;
}

std::optional<GitHubRemote> GitHubRemote::parseURL(const QString& url) {
    QString text = url;
    if (text.endsWith(QLatin1String(".git"))) text.chop(4);

    // The short form "git@<host>:owner/name" yields no host here and falls through to the loop
    // below.
    const QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty()) {
        if (auto provider = providerForHost(parsed.host())) {
            const QStringList segments = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // Further segments are ignored: "/a/b/c" gives owner "a" and name "b".
            if (segments.size() >= 2) return GitHubRemote{*provider, segments[0], segments[1]};
        }
    }

    for (GitAuthProvider provider : allGitAuthProviders) {
        const QString prefix = QStringLiteral("git@") + host(provider) + QLatin1Char(':');
        if (!text.startsWith(prefix)) continue;
        const QStringList parts = text.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The short form needs exactly two parts, so "a/b/c" gives nothing.
        if (parts.size() == 2) return GitHubRemote{provider, parts[0], parts[1]};
    }
    return std::nullopt;
}

}  // namespace nemora
