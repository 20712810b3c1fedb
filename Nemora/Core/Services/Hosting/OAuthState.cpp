/*
 * Makes the random state of a sign-in and checks the one that comes back against it.
 */
#include "Core/Services/Hosting/OAuthState.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace nemora::OAuthState {

QString generate() {
    // Eight words of 4 bytes give 32 bytes, which become 43 characters once the padding is
    // dropped.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool matches(const QString& expected, const QString& received) {
    const QByteArray a = expected.toUtf8();
    const QByteArray b = received.toUtf8();
    // An empty expected state matches nothing, not even an empty received one.
    if (a.isEmpty() || a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Differing bits accumulate without an early exit, so the loop runs over the full length
        // wherever the first difference lies.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace nemora::OAuthState
