/*
 * Works out which supported host, owner and repository a local clone's origin points to. origin
 * reads the config file, parseConfig finds the url line of the origin section, and parseURL
 * matches its value against the known hosts. Input that does not fit gives nothing, not an error.
 */
#include "Core/Services/GitHub/GitHubRemote.h"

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

// The match is exact, so a subdomain is not recognised. QUrl gives hosts in lower case, which
// suits this comparison.
std::optional<GitAuthProvider> providerForHost(const QString& candidate) {
    for (GitAuthProvider provider : allGitAuthProviders) {
        if (candidate == host(provider)) return provider;
    }
    return std::nullopt;
}

}  // namespace

std::optional<GitHubRemote> GitHubRemote::origin(const QString& repositoryPath) {
    QFile file(repositoryPath + QStringLiteral("/.git/config"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError is meaningful only after
    // this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return parseConfig(text);
}

std::optional<GitHubRemote> GitHubRemote::parseConfig(const QString& config) {
    bool inOrigin = false;
    for (const QString& rawLine : config.split(QLatin1Char('\n'))) {
        const QString line = trimmedOfSpacesAndTabs(rawLine);
        if (line == QLatin1String("[remote \"origin\"]")) {
            inOrigin = true;
            continue;
        }
        if (!inOrigin) continue;
        // The next section header ends the search, so a url belonging to another remote is never
        // taken for origin's.
        if (line.startsWith(QLatin1Char('['))) return std::nullopt;
        if (!line.startsWith(QLatin1String("url"))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        // The first url line decides, even when parseURL rejects it. Cutting at the first equals
        // sign keeps later ones in the value.
        return parseURL(trimmedOfSpacesAndTabs(line.mid(equals + 1)));
    }
    return std::nullopt;
}

std::optional<GitHubRemote> GitHubRemote::parseURL(const QString& url) {
    QString text = url;
    if (text.endsWith(QLatin1String(".git"))) text.chop(4);

    const QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty()) {
        if (auto provider = providerForHost(parsed.host())) {
            const QStringList segments = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (segments.size() >= 2) return GitHubRemote{*provider, segments[0], segments[1]};
        }
    }

    // The git@host:owner/name form has no URL scheme, so the QUrl branch finds no host in it and
    // it is matched by prefix.
    for (GitAuthProvider provider : allGitAuthProviders) {
        const QString prefix = QStringLiteral("git@") + host(provider) + QLatin1Char(':');
        if (!text.startsWith(prefix)) continue;
        const QStringList parts = text.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Exactly two parts are needed: ada/tools matches, ada/team/tools does not.
        if (parts.size() == 2) return GitHubRemote{provider, parts[0], parts[1]};
    }
    return std::nullopt;
}

}  // namespace nemora
