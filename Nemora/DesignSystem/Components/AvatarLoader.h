#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace nemora {

class AppSettings;

// Author pictures by e-mail address, fetched off the GUI thread only when a
// row asks for one while painting, one request per address at a time, kept
// in a bounded in-memory cache. Every address asked for goes to the avatar
// service, so nothing is fetched while the user has author pictures off.
class AvatarLoader : public QObject {
    Q_OBJECT

public:
    static constexpr auto defaultBaseURL = "https://avatars.githubusercontent.com";
    static constexpr int defaultCapacity = 512;
    static constexpr int imageSize = 128;

    explicit AvatarLoader(const AppSettings& settings, QString baseURL = QString::fromLatin1(defaultBaseURL),
                          int capacity = defaultCapacity, QObject* parent = nullptr);
    ~AvatarLoader() override;

    // The application's loader, on the standard settings.
    static AvatarLoader& shared();

    // The image address for `email`: "<base>/u/e?email=<address>&s=128" with
    // the address encoded so that only unreserved characters stay as they
    // are; none when the address is empty or not valid text.
    static std::optional<QString> imageURL(const QString& baseURL, const QString& email);

    // The picture when it has arrived; otherwise starts fetching it (unless
    // already under way, failed before, or pictures are off) and returns none.
    std::optional<QImage> image(const QString& email);

    bool isEnabled() const;

signals:
    // The picture of `email` arrived; views showing it repaint.
    void imageReady(const QString& email);

private:
    void fetch(const QString& email, const QString& url);

    const AppSettings& settings_;
    QString baseURL_;
    // A null image marks an address whose fetch failed: no retry until evicted.
    QCache<QString, QImage> cache_;
    QSet<QString> inFlight_;
};

}  // namespace nemora
