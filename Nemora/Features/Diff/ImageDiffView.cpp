/*
 * Decodes a picture away from the UI thread and paints it with a caption line, or a symbol and a
 * notice when there is none. setImage records the request and takes a fresh token, load runs the
 * decoder and, once resumed, stores the result in shown_. Painting, the size hint and the captions
 * read that stored result, so they keep describing the old picture while a new one is being
 * decoded. decode is static and works on its argument alone, which lets it run on another thread.
 */
#include "Features/Diff/ImageDiffView.h"

#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SystemSymbol.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <utility>
#include <vector>

namespace nemora {

namespace {

constexpr int spacing = 12;
constexpr int verticalPadding = 20;
constexpr int captionSpacing = 16;
constexpr int captionIcon = 14;
constexpr int cornerRadius = 8;

// Takes what follows the last dot: "a.tar.gz" gives "gz", and a name without a dot gives an empty
// string.
QString extensionOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).suffix(); }

// The symbol shown in place of a picture.
QRect symbolRect(int width) { return QRect(width / 2 - 24, verticalPadding, 48, 48); }

// One icon and its text in the line under the picture. paintEvent measures the whole list before
// drawing, so the line can be centred.
struct Caption {
    QString symbol;
    QString text;
};

}  // namespace

ImageDiffView::ImageDiffView(QWidget* parent) : ImageDiffView(&ImageDiffView::decode, parent) {}

ImageDiffView::ImageDiffView(Decoder decoder, QWidget* parent)
    : QWidget(parent), decoder_(std::move(decoder)), notice_(new PlainLabel(this)) {
    notice_->setObjectName(QStringLiteral("imageNotice"));
    notice_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice_->setForegroundRole(QPalette::PlaceholderText);
    // shown_ starts without an image, so it needs a notice here for placeNotice to have something
    // to show before the first result.
    shown_.notice = Localized(QStringLiteral("diff.image.unableToLoad"));
    placeNotice();
}

ImageDiffView::~ImageDiffView() = default;

ImageDiffView::Decoded ImageDiffView::decode(const DiffImage& image) {
    Decoded result;
    // A refused image returns here with its notice alone; fileSize stays empty and the bytes are
    // not looked at.
    switch (image.refusal) {
    case DiffImage::Refusal::link:
        result.notice = Localized(QStringLiteral("diff.image.link"));
        return result;
    case DiffImage::Refusal::tooLarge:
        result.notice = Localized(QStringLiteral("diff.image.tooLarge"),
                                  QLocale().formattedDataSize(static_cast<qint64>(DiffImage::maxBytes), 0,
                                                              QLocale::DataSizeSIFormat));
        return result;
    case DiffImage::Refusal::none:
        break;
    }
    // Set before decoding, so a file that turns out to be undecodable still has its byte size in
    // the result.
    result.fileSize = QLocale().formattedDataSize(image.bytes.size(), 1, QLocale::DataSizeSIFormat);
    QBuffer buffer;
    buffer.setData(image.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, extensionOf(image.path).toLower().toLatin1());
    // The reader goes by the bytes rather than the extension, so a PNG named .jpg still decodes.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Decode no more than the screen shows (at twice the density), so a huge
    // picture costs neither the memory nor the time of its full size.
    const QSize bound(maxWidth * 2, maxHeight * 2);
    // A 6000 × 4000 picture is read at 1200 × 800, while one within 1200 × 1000 is read as it is.
    // A format that reports no size before decoding gives an invalid size and is also read
    // unscaled.
    if (full.isValid() && (full.width() > bound.width() || full.height() > bound.height())) {
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio));
    }
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        result.notice = Localized(QStringLiteral("diff.image.unableToLoad"));
        return result;
    }
    // The size reported before scaling is kept, so the caption does not give the reduced size.
    // Without one, the decoded size stands in.
    result.size = full.isValid() ? full : decoded.size();
    result.image = std::move(decoded);
    return result;
}

void ImageDiffView::setImage(const DiffImage& image) {
    // requested_ is set before decoding starts and stays set after a failure, so the same image is
    // neither started twice nor tried again.
    if (requested_ == image) return;
    requested_ = image;
    // Taking the next token supersedes the load before it, whose result is then no longer applied.
    auto token = loads_.next();
    startDetached(load(image, token), logUnexpectedFailure);
}

// Both parameters are taken by value: the coroutine goes on after setImage has returned, when a
// reference to the caller's image could dangle.
QCoro::Task<void> ImageDiffView::load(DiffImage image, base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    // The worker gets its own copies of the decoder and the image, so it does not touch the
    // widget, which may be destroyed meanwhile.
    auto decoding = runBlocking(token, [decoder = decoder_, image] { return decoder(image); });
    auto decoded = co_await std::move(decoding);
    // This has to come before the first member is used after the await. By then the widget may be
    // gone or a newer load under way, and throwing leaves shown_ as it was.
    guard.throwIfGone();
    // The path changes together with the result, so the format caption belongs to the picture on
    // screen and not to one still being decoded.
    shownPath_ = image.path;
    shown_ = std::move(decoded);
    placeNotice();
    updateGeometry();
    update();
    emit imageLoaded();
}

QString ImageDiffView::sizeText() const {
    if (!shown_.image) return {};
    return QStringLiteral("%1 \u00D7 %2").arg(shown_.size.width()).arg(shown_.size.height());
}

QString ImageDiffView::formatText() const { return extensionOf(shownPath_).toUpper(); }

void ImageDiffView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNotice();
}

// The notice's place depends on the widget's width and its text on shown_, so this runs after a
// resize and after each applied result.
void ImageDiffView::placeNotice() {
    notice_->setText(shown_.notice);
    notice_->setGeometry(0, symbolRect(width()).bottom() + spacing, width(), fontMetrics().height() + 4);
    notice_->setVisible(!shown_.image);
}

// Only shrinks: 1200 × 900 becomes 600 × 450, while 300 × 200 stays as it is. Empty when there is
// no picture to fit.
QSize ImageDiffView::fittedSize() const {
    if (!shown_.image || shown_.size.isEmpty()) return {};
    QSize size = shown_.size;
    if (size.width() > maxWidth || size.height() > maxHeight) size = size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio);
    return size;
}

// A picture 600 wide in a widget 800 wide starts at x = 100. In a narrower widget x turns negative
// and both sides are cut alike.
QRect ImageDiffView::pictureRect() const {
    const QSize size = fittedSize();
    if (size.isEmpty()) return {};
    return QRect(QPoint((width() - size.width()) / 2, verticalPadding), size);
}

QSize ImageDiffView::sizeHint() const {
    const int caption = fontMetrics().height() + 4;
    const QSize picture = fittedSize();
    if (picture.isEmpty()) return {maxWidth, verticalPadding * 2 + 48 + spacing + caption};
    return {picture.width(), verticalPadding * 2 + picture.height() + spacing + caption};
}

void ImageDiffView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    if (!shown_.image) {
        SystemSymbol::paint(painter, symbolRect(width()), QStringLiteral("photo"), secondary);
        return;
    }

    const QRect picture = pictureRect();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(picture), cornerRadius, cornerRadius);
    // A soft shadow below the picture.
    QColor shadow(Qt::black);
    shadow.setAlpha(26);
    painter.fillPath(rounded.translated(0, 2), shadow);
    // The clip is confined to the image by save and restore; left in place it would cut off the
    // outer half of the outline and the captions below.
    painter.save();
    painter.setClipPath(rounded);
    painter.drawImage(QRectF(picture), *shown_.image);
    painter.restore();
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.18f);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(rounded);

    std::vector<Caption> captions{{QStringLiteral("ruler"), sizeText()}};
    if (!shown_.fileSize.isEmpty()) captions.push_back({QStringLiteral("doc"), shown_.fileSize});
    captions.push_back({QStringLiteral("photo"), formatText()});
    QFont caption = font();
    // A font sized in pixels reports a point size of -1 and is left unscaled.
    if (caption.pointSizeF() > 0) caption.setPointSizeF(caption.pointSizeF() * 0.85);
    painter.setFont(caption);
    const QFontMetrics metrics(caption);
    int total = 0;
    // Each caption takes its icon, a gap of 4 and its text, with captionSpacing between
    // neighbours: three captions have two such gaps, 32 in all. The drawing loop below must
    // advance x by the same amounts, or the line is no longer centred.
    for (const auto& item : captions) total += captionIcon + 4 + metrics.horizontalAdvance(item.text);
    total += captionSpacing * static_cast<int>(captions.size() - 1);
    int x = (width() - total) / 2;
    const int y = picture.bottom() + spacing;
    const int lineHeight = metrics.height();
    painter.setPen(secondary);
    for (const auto& item : captions) {
        SystemSymbol::paint(painter, QRect(x, y + (lineHeight - captionIcon) / 2, captionIcon, captionIcon), item.symbol,
                            secondary);
        x += captionIcon + 4;
        const int textWidth = metrics.horizontalAdvance(item.text);
        painter.drawText(QRect(x, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        x += textWidth + captionSpacing;
    }
}

}  // namespace nemora
