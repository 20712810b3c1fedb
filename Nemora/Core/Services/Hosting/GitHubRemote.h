#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"

#include <QString>

#include <optional>

namespace nemora {

// Owner, repository name and provider of a remote on GitHub or GitLab.
// Read from the repository's config file without running git; any other host
// (self-hosted or enterprise servers included) gives nothing.
struct GitHubRemote {
    GitAuthProvider provider = GitAuthProvider::github;
    QString owner;
    QString name;

    bool operator==(const GitHubRemote&) const = default;

    // The `origin` remote of the repository at `repositoryPath` (its working
    // tree root), from ".git/config"; nothing when that file cannot be read
    // (a linked work tree or submodule, whose ".git" is a file) or holds no
    // usable origin URL.
    static std::optional<GitHubRemote> origin(const QString& repositoryPath);
    // The URL of the `origin` remote, whatever its host (a path too), read
    // like origin(); a linked work tree's config is found through its
    // ".git" file. Nothing without an origin.
    static std::optional<QString> originURL(const QString& repositoryPath);
    // The same, from the config of the repository whose git folder is
    // `gitFolder` (or of the common one a linked work tree's names).
    static std::optional<QString> originURLInGitFolder(const QString& gitFolder);
    // The first `url` of the `[remote "origin"]` section of a config text.
    static std::optional<QString> parseOriginURL(const QString& config);
    // HTTPS, HTTP, SSH and git-protocol URLs (owner and name are the first two
    // path segments), and the short form "git@<host>:<owner>/<name>".
    static std::optional<GitHubRemote> parseURL(const QString& url);
};

}  // namespace nemora
