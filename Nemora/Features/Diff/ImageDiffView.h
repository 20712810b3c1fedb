#pragma once

#include "Core/Utilities/SupersedingToken.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Diff/DiffImage.h"

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace nemora {

// The preview of an image file that has no text diff: the picture, fitted in
// 600 × 500, over its size, byte size and format. Decoding runs on the
// blocking pool; the previous picture stays until the newest one is decoded,
// and an older result that arrives late is dropped. Before the first result,
// and when the bytes do not decode, it says the image cannot be loaded; for a
// file refused unread (a link, one over the size limit) it says why.
class ImageDiffView : public QWidget {
    Q_OBJECT

public:
    struct Decoded {
        std::optional<QImage> image;  // fitted for display; none when undecodable
        QSize size;                   // of the picture itself
        QString fileSize;
        QString notice;  // what the pane says instead of a picture
    };
    using Decoder = std::function<Decoded(const DiffImage&)>;

    static constexpr int maxWidth = 600;
    static constexpr int maxHeight = 500;

    explicit ImageDiffView(QWidget* parent = nullptr);
    // `decoder` runs on the blocking pool (tests hold it there).
    ImageDiffView(Decoder decoder, QWidget* parent = nullptr);
    ~ImageDiffView() override;

    // Starts decoding `image` unless it is the one shown or being decoded.
    void setImage(const DiffImage& image);

    const std::optional<QImage>& image() const { return shown_.image; }
    // "640 × 480", empty without a picture.
    QString sizeText() const;
    const QString& fileSize() const { return shown_.fileSize; }
    // The path's extension in upper case.
    QString formatText() const;
    // The rectangle the picture is drawn in, fitted and centred.
    QRect pictureRect() const;

    static Decoded decode(const DiffImage& image);

    QSize sizeHint() const override;

signals:
    // A decoded result was applied.
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load(DiffImage image, base::CancellationToken token);
    QSize fittedSize() const;
    // The notice below the symbol while there is no picture.
    void placeNotice();

    Decoder decoder_;
    PlainLabel* notice_ = nullptr;
    SupersedingToken loads_;
    std::optional<DiffImage> requested_;
    std::string shownPath_;
    Decoded shown_;
};

}  // namespace nemora
