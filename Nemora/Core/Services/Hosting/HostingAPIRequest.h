#pragma once

#include <wirehaul/Requests/Requestable.h>

#include <QString>

namespace nemora {

// What the hosting providers' REST calls share: either the signed-in user
// (GET) or a new repository of that user (POST with a JSON body), with Bearer
// authorisation from the hosting-provider token. A provider's request names
// the endpoints and the new repository's fields.
class HostingAPIRequest : public wirehaul::Requestable {
public:
    wirehaul::Request::Authorization authorization() const override { return wirehaul::Request::Authorization::bearer; }
    wirehaul::HTTP::Method httpMethod() const override;
    wirehaul::Request::Encoding encoding() const override;

protected:
    // The signed-in user.
    HostingAPIRequest() = default;
    // A new repository of the signed-in user.
    HostingAPIRequest(QString name, bool isPrivate)
        : createsRepository_(true), name_(std::move(name)), isPrivate_(isPrivate) {}

    bool createsRepository() const { return createsRepository_; }
    const QString& name() const { return name_; }
    bool isPrivate() const { return isPrivate_; }

private:
    bool createsRepository_ = false;
    QString name_;
    bool isPrivate_ = false;
};

}  // namespace nemora
