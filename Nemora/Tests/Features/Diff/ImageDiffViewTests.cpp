// The image preview: what each kind of bytes decodes to and how it is
// labelled, fitting a large picture, and quick switching between images
// keeping only the last one's result.
#include "Features/Diff/ImageDiffView.h"

#include "Support/TaskWait.h"

#include <QBuffer>
#include <QImage>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace image_diff_view_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;

namespace {

// Checks ImageDiffView from raw bytes to what it shows. Each test builds small pictures in memory,
// hands them to the view as a DiffImage and runs the event loop, because decoding ends in an
// imageLoaded signal rather than in a return value. Only then does it read the size text, format
// text and picture rectangle. The last test replaces the decoder with one it can block, so that
// the order in which two decodes finish is fixed.
QByteArray encoded(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

DiffImage picture(std::string path, QByteArray bytes) {
    return DiffImage{DiffImage::Origin::workingCopy, std::move(path), std::move(bytes)};
}

}  // namespace

TEST(ImageDiffViewTest, DecodesAndLabelsEachKindOfFile) {
    struct Case {
        std::string path;
        QByteArray bytes;
        QString size;  // empty: "unable to load"
        QString format;
    };
    const QByteArray svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"><rect width="10" height="20"/></svg>)");
    // The size comes from the decoded bytes and the format from the file extension. So PNG bytes
    // named mislabelled.gif still give 5 × 5 but are labelled GIF, and a path without an extension
    // has no label at all.
    const std::vector<Case> cases{
        {"assets/logo.png", encoded(64, 48, "PNG"), QStringLiteral("64 \u00D7 48"), QStringLiteral("PNG")},
        {"photo.jpeg", encoded(30, 10, "JPEG"), QStringLiteral("30 \u00D7 10"), QStringLiteral("JPEG")},
        {"icon.svg", svg, QStringLiteral("10 \u00D7 20"), QStringLiteral("SVG")},
        {"mislabelled.gif", encoded(5, 5, "PNG"), QStringLiteral("5 \u00D7 5"), QStringLiteral("GIF")},
        {"no-extension", encoded(8, 8, "PNG"), QStringLiteral("8 \u00D7 8"), QString()},
        {"broken.png", QByteArray("not a picture"), QString(), QStringLiteral("PNG")},
        {"empty.png", QByteArray(), QString(), QStringLiteral("PNG")},
        {"camera.heic", QByteArray("\0\0\0\x18" "ftypheic", 12), QString(), QStringLiteral("HEIC")},
    };
    for (const auto& c : cases) {
        ImageDiffView view;
        EXPECT_FALSE(view.image().has_value()) << "says it cannot load until decoded";
        // The signal is the only thing to wait for here, since it also arrives for bytes that
        // cannot be decoded. Waiting for image() to hold a value would time out on the broken,
        // empty and HEIC cases.
        bool loaded = false;
        QObject::connect(&view, &ImageDiffView::imageLoaded, [&] { loaded = true; });
        view.setImage(picture(c.path, c.bytes));
        ASSERT_TRUE(processEventsUntil([&] { return loaded; })) << c.path;
        EXPECT_FALSE(view.fileSize().isEmpty()) << c.path;
        EXPECT_EQ(view.image().has_value(), !c.size.isEmpty()) << c.path;
        EXPECT_EQ(view.sizeText(), c.size) << c.path;
        EXPECT_EQ(view.formatText(), c.format) << c.path;
    }
}

TEST(ImageDiffViewTest, ALargePictureFitsWithItsAspectRatio) {
    ImageDiffView view;
    view.resize(900, 700);
    view.setImage(picture("wide.png", encoded(3000, 1500, "PNG")));
    ASSERT_TRUE(processEventsUntil([&] { return view.image().has_value(); }));
    EXPECT_EQ(view.sizeText(), QStringLiteral("3000 \u00D7 1500"));
    // Both sides shrink by the same factor, here 5: 3000 / 5 = 600 and 1500 / 5 = 300. The tall
    // picture below is limited by its height instead, 1000 / 2 = 500 and 100 / 2 = 50.
    EXPECT_EQ(view.pictureRect().size(), QSize(600, 300));
    EXPECT_LE(view.image()->width(), 2 * ImageDiffView::maxWidth) << "decoded no larger than it is shown";

    view.setImage(picture("tall.png", encoded(100, 1000, "PNG")));
    // Waits for the new size text, as a check that image() holds a value could already be met by
    // the picture before.
    ASSERT_TRUE(processEventsUntil([&] { return view.sizeText() == QStringLiteral("100 \u00D7 1000"); }));
    EXPECT_EQ(view.pictureRect().size(), QSize(50, 500));
    view.setImage(picture("small.png", encoded(40, 30, "PNG")));
    ASSERT_TRUE(processEventsUntil([&] { return view.sizeText() == QStringLiteral("40 \u00D7 30"); }));
    EXPECT_EQ(view.pictureRect().size(), QSize(40, 30)) << "never enlarged";
}

TEST(ImageDiffViewTest, QuickSwitchingShowsTheLastImage) {
    // The decoder captures the semaphore and the flag by reference, so both are declared before
    // the view and outlive it.
    QSemaphore firstMayFinish;
    std::atomic<bool> firstFinished = false;
    ImageDiffView view([&](const DiffImage& image) {
        if (image.path == "first.png") {
            // Blocks the first decode until the test releases it, which works only because
            // decoding runs off the test's thread.
            firstMayFinish.acquire();
            auto decoded = ImageDiffView::decode(image);
            firstFinished = true;
            return decoded;
        }
        return ImageDiffView::decode(image);
    });
    int loads = 0;
    QObject::connect(&view, &ImageDiffView::imageLoaded, [&] { ++loads; });
    view.setImage(picture("first.png", encoded(10, 10, "PNG")));
    view.setImage(picture("second.png", encoded(20, 20, "PNG")));
    ASSERT_TRUE(processEventsUntil([&] { return loads == 1; }));
    EXPECT_EQ(view.sizeText(), QStringLiteral("20 \u00D7 20"));

    firstMayFinish.release();
    ASSERT_TRUE(processEventsUntil([&] { return firstFinished.load(); }));
    // Lets a late result of the first decode arrive, if one was posted, before checking that it
    // changed nothing.
    drainEvents();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(view.sizeText(), QStringLiteral("20 \u00D7 20"));
    EXPECT_EQ(view.formatText(), QStringLiteral("PNG"));
}

}  // namespace image_diff_view_tests
