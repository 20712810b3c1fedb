/*
 * Runs the avatar loader against a local HTTP stub and a settings store in a temporary directory.
 * Asking for an address that is not held yet returns nothing and starts a fetch; the PNG answered
 * by the stub arrives while the event loop runs, is announced by a signal and then serves later
 * calls from memory. The tests therefore have to pump events between asking and checking. The
 * requests recorded by the stub tell what was really sent, and the last test follows the picture
 * on into a painted widget.
 */
#include "DesignSystem/Components/AvatarLoader.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "DesignSystem/Components/AvatarImage.h"

#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace avatar_loader_tests {

using nemora::AppSettings;
using nemora::AvatarLoader;
using nemora::UserDefaults;
using nemora::testing::StubServer;

namespace {

// PNG is lossless, so a pure red picture decodes to exactly that red and the tests can compare
// colours for equality. The buffer writes into `bytes` and must be open before the image is saved
// to it.
std::string pngOf(QColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Members are built in the order they are declared, and each step needs the one before: the
// defaults file lies in the scratch directory and the settings work on the defaults. Reordering
// them would use a member before it exists. A loader made from the fixture must be declared after
// it, so that it is destroyed first.
struct AvatarFixture {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath("defaults.json")};
    AppSettings settings{defaults};
    StubServer stub;

    AvatarFixture() {
        // The route is added before the stub starts. Its handler captures `this`, so the fixture
        // has to stay at one address while the stub runs. The request is recorded before the
        // answer is filled in, so a picture that has arrived is already counted.
        stub.server.Get("/u/e", [this](const httplib::Request& request, httplib::Response& response) {
            stub.record(request);
            response.set_content(pngOf(Qt::red), "image/png");
        });
        stub.start();
    }
    QString base() const { return QString::fromStdString(stub.url()); }
};

}  // namespace

TEST(AvatarLoaderTest, SendsEachAddressAsOneEmailValue) {
    AvatarFixture fixture;
    AvatarLoader loader(fixture.settings, fixture.base());
    QSignalSpy ready(&loader, &AvatarLoader::imageReady);
    const QStringList addresses{"a+b@x.org", "a&s=1@x.org", "12345+login@users.noreply.github.com"};
    for (const QString& address : addresses) EXPECT_EQ(loader.image(address), std::nullopt);
    // Asking again while under way sends nothing more.
    for (const QString& address : addresses) loader.image(address);
    ASSERT_TRUE(nemora::testing::processEventsUntil([&] { return ready.count() == 3; }));

    const auto requests = fixture.stub.requests();
    ASSERT_EQ(requests.size(), 3u);
    QStringList received;
    for (const auto& request : requests) {
        EXPECT_EQ(request.get_param_value_count("email"), 1u);
        EXPECT_EQ(request.get_param_value("s"), "128");
        EXPECT_EQ(request.params.size(), 2u);
        received << QString::fromStdString(request.get_param_value("email"));
    }
    // Parallel requests may reach the stub in any order, so both lists are sorted before they are
    // compared.
    received.sort();
    QStringList expected = addresses;
    expected.sort();
    EXPECT_EQ(received, expected);
    for (const QString& address : addresses) EXPECT_TRUE(loader.image(address).has_value()) << address.toStdString();
    EXPECT_EQ(fixture.stub.requestCount(), 3u) << "cached pictures are not fetched again";
}

TEST(AvatarLoaderTest, FetchesNothingWhenOffOrForAnAddressThatCannotBeEncoded) {
    AvatarFixture fixture;
    AvatarLoader loader(fixture.settings, fixture.base());
    // Turning the setting off must also take effect on a loader that already exists.
    fixture.settings.setShowAuthorAvatars(false);
    EXPECT_EQ(loader.image("a@x.org"), std::nullopt);

    fixture.settings.setShowAuthorAvatars(true);
    // Half of a surrogate pair has no valid UTF-8 form, so no query value can stand for this
    // address.
    const QString loneSurrogate = QString(QChar(0xD800)) + "@x.org";
    EXPECT_EQ(AvatarLoader::imageURL(fixture.base(), loneSurrogate), std::nullopt);
    EXPECT_EQ(AvatarLoader::imageURL(fixture.base(), ""), std::nullopt);
    EXPECT_EQ(loader.image(loneSurrogate), std::nullopt);
    EXPECT_EQ(loader.image(""), std::nullopt);
    // Gives a fetch started by mistake the chance to reach the stub before the count is read.
    nemora::testing::drainEvents();
    EXPECT_EQ(fixture.stub.requestCount(), 0u);
}

TEST(AvatarLoaderTest, ImageShowsThePlaceholderUntilThePictureArrives) {
    AvatarFixture fixture;
    AvatarLoader loader(fixture.settings, fixture.base());
    nemora::AvatarImage view("a@x.org", 24, loader);
    // Samples the middle of the 24 px view. The empty render flags leave out the window background
    // and child widgets, so the transparent image receives just what the view itself paints.
    const auto centre = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, {}, {}, QWidget::RenderFlags());
        return image.pixelColor(12, 12);
    };
    // Painting asks for the picture; the placeholder is gray and white.
    const QColor before = centre();
    EXPECT_NE(before.rgb(), QColor(Qt::red).rgb());
    ASSERT_TRUE(nemora::testing::processEventsUntil([&] { return view.hasImage(); }));
    EXPECT_EQ(centre().rgb(), QColor(Qt::red).rgb());
    // Outside the circle nothing is painted.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // The corner pixel lies about 16 px from the middle, beyond the 12 px radius of a circle that
    // fills the view.
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

}  // namespace avatar_loader_tests
