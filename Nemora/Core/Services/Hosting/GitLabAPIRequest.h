#pragma once

#include <wirehaul/Requests/Requestable.h>

#include <QString>

namespace nemora {

// The GitLab REST calls: the signed-in user, and a new project of that user.
// Bearer authorisation from the hosting-provider token.
class GitLabAPIRequest final : public wirehaul::Requestable {
public:
    enum class Case { currentUser, createProject };

    static GitLabAPIRequest currentUser() { return GitLabAPIRequest(Case::currentUser, {}, false); }
    static GitLabAPIRequest createProject(const QString& name, bool isPrivate) {
        return GitLabAPIRequest(Case::createProject, name, isPrivate);
    }

    Case kind() const { return kind_; }

    wirehaul::Request::Authorization authorization() const override { return wirehaul::Request::Authorization::bearer; }
    wirehaul::HTTP::Method httpMethod() const override;
    const wirehaul::EndpointType& endpoint() const override;
    wirehaul::Request::Encoding encoding() const override;
    // {"name": name, "visibility": "private" or "public"} for createProject, else empty.
    wirehaul::Parameters parameters() const override;

private:
    GitLabAPIRequest(Case kind, QString name, bool isPrivate) : kind_(kind), name_(std::move(name)), isPrivate_(isPrivate) {}

    Case kind_;
    QString name_;
    bool isPrivate_;
};

}  // namespace nemora
