#pragma once

#include <wirehaul/Requests/Requestable.h>

#include <QString>

namespace nemora {

// The GitHub REST calls: the signed-in user, and a new repository of that
// user. Bearer authorisation from the hosting-provider token.
class GitHubAPIRequest final : public wirehaul::Requestable {
public:
    enum class Case { currentUser, createRepo };

    static GitHubAPIRequest currentUser() { return GitHubAPIRequest(Case::currentUser, {}, false); }
    static GitHubAPIRequest createRepo(const QString& name, bool isPrivate) {
        return GitHubAPIRequest(Case::createRepo, name, isPrivate);
    }

    Case kind() const { return kind_; }

    wirehaul::Request::Authorization authorization() const override { return wirehaul::Request::Authorization::bearer; }
    wirehaul::HTTP::Method httpMethod() const override;
    const wirehaul::EndpointType& endpoint() const override;
    wirehaul::Request::Encoding encoding() const override;
    // {"name": name, "private": isPrivate} for createRepo, else empty.
    wirehaul::Parameters parameters() const override;

private:
    GitHubAPIRequest(Case kind, QString name, bool isPrivate) : kind_(kind), name_(std::move(name)), isPrivate_(isPrivate) {}

    Case kind_;
    QString name_;
    bool isPrivate_;
};

}  // namespace nemora
