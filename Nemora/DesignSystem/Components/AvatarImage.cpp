/*
 * Paints whatever picture the loader holds for the current address, and repaints when the loader
 * announces that address.
 */
#include "DesignSystem/Components/AvatarImage.h"

#include "DesignSystem/Components/AvatarLoader.h"
#include "DesignSystem/Components/AvatarPainter.h"

#include <QPainter>

namespace nemora {

AvatarImage::AvatarImage(const QString& email, int size, AvatarLoader& loader, QWidget* parent)
    : QWidget(parent), email_(email), size_(size), loader_(loader) {
    setFixedSize(size, size);
    connect(&loader, &AvatarLoader::imageReady, this, [this](const QString& ready) {
        // The signal covers every address the loader fetches; one that arrives for an earlier
        // address is ignored.
        if (ready == email_) update();
    });
}

void AvatarImage::setEmail(const QString& email) {
    if (email_ == email) return;
    email_ = email;
    update();
}

// Goes through image(), so asking can itself start a fetch.
bool AvatarImage::hasImage() const {
    return loader_.image(email_).has_value();
}

void AvatarImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AvatarPainter::paint(painter, rect(), loader_.image(email_));
}

}  // namespace nemora
