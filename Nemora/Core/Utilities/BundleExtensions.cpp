#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QStringDecoder>

#include <mutex>

static void initNemoraResources() {
    Q_INIT_RESOURCE(NemoraResources);
}

namespace nemora {

void registerBundleResources() {
    static std::once_flag once;
    std::call_once(once, [] { initNemoraResources(); });
}

std::optional<QString> bundleText(const QString& name) {
    registerBundleResources();
    QFile file(QStringLiteral(":/nemora/%1.md").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace nemora
