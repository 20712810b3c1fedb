/*
 * Serves author pictures from a bounded cache and fetches missing ones over HTTP. image() answers
 * at once; on a miss it starts fetch() and returns nothing, and imageReady tells callers to ask
 * again. inFlight_ keeps repeated paints from requesting the same address twice.
 */
#include "DesignSystem/Components/AvatarLoader.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <wirehaul/HTTP/CurlTransfer.h>

#include <QUrl>

namespace nemora {

namespace {

// A picture is small; anything larger is not one.
constexpr std::size_t maxImageBytes = 2 * 1024 * 1024;

}  // namespace

AvatarLoader::AvatarLoader(const AppSettings& settings, QString baseURL, int capacity, QObject* parent)
    : QObject(parent), settings_(settings), baseURL_(std::move(baseURL)), cache_(capacity) {}

AvatarLoader::~AvatarLoader() = default;

AvatarLoader& AvatarLoader::shared() {
    // The loader keeps a reference to settings, so settings is declared first and destroyed last.
    static AppSettings settings;
    static AvatarLoader loader(settings);
    return loader;
}

std::optional<QString> AvatarLoader::imageURL(const QString& baseURL, const QString& email) {
    // Text with unpaired surrogates has no exact UTF-8 form to encode, so it gets no URL.
    if (email.isEmpty() || !email.isValidUtf16()) return std::nullopt;
    // Only the unreserved characters stay: "&", "=", "+" and "?" in an
    // address from a cloned repository must not become query syntax.
    const QByteArray encoded = QUrl::toPercentEncoding(email);
    return baseURL + QStringLiteral("/u/e?email=") + QString::fromLatin1(encoded) +
           QStringLiteral("&s=%1").arg(imageSize);
}

bool AvatarLoader::isEnabled() const {
    return settings_.showAuthorAvatars();
}

std::optional<QImage> AvatarLoader::image(const QString& email) {
    // A null image records a failed fetch, so the address is not tried again until the entry is
    // evicted. Cached pictures are still returned when avatars are switched off.
    if (const QImage* cached = cache_.object(email)) {
        if (cached->isNull()) return std::nullopt;
        return *cached;
    }
    if (!isEnabled() || inFlight_.contains(email)) return std::nullopt;
    const auto url = imageURL(baseURL_, email);
    if (!url) return std::nullopt;
    fetch(email, *url);
    return std::nullopt;
}

void AvatarLoader::fetch(const QString& email, const QString& url) {
    inFlight_.insert(email);
    // Captures nothing and takes its arguments by value, because the coroutine outlives this
    // lambda object and the caller's strings.
    auto run = [](AvatarLoader* self, QString email, QString url) -> QCoro::Task<void> {
        LifetimeGuard guard(self);
        wirehaul::URLRequest request;
        request.url = url.toStdString();
        request.timeoutInterval = 30;
        request.deadlineInterval = 60;
        request.maxBodySize = maxImageBytes;
        // Captures only the request, so the blocking part does not touch the loader.
        auto work = runBlocking([request]() -> QImage {
            try {
                const auto result =
                    wirehaul::CurlTransfer::perform(request, {}, ::base::CancellationToken::none());
                if (result.response.statusCode < 200 || result.response.statusCode >= 300) return {};
                return QImage::fromData(QByteArrayView(result.body.data(), static_cast<qsizetype>(result.body.size())));
            } catch (const std::exception&) {
                // Unreachable service or a broken answer: the placeholder stays.
                return {};
            }
        });
        QImage image = co_await std::move(work);
        // The loader may have been destroyed during the wait, so this comes before any use of
        // self.
        guard.throwIfGone();
        // Done after failures too; otherwise an evicted address could never be fetched again.
        self->inFlight_.remove(email);
        self->cache_.insert(email, new QImage(std::move(image)));
        if (!self->cache_.object(email)->isNull()) emit self->imageReady(email);
    };
    startDetached(run(this, email, url), logUnexpectedFailure);
}

}  // namespace nemora
