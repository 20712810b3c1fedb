#include "Core/Domain/Workspace.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// Named apart so that the unity build can join it with other tests.
namespace workspace_tests {

using nemora::Workspace;

namespace {

Workspace makeWorkspace(const QString& folder, const QByteArray& bookmark = "bm") {
    const QUrl url = QUrl::fromLocalFile(folder);
    return Workspace{url.fileName().isEmpty() ? QUrl::fromLocalFile(folder.chopped(1)).fileName() : url.fileName(),
                     url, bookmark};
}

}  // namespace

TEST(WorkspaceTest, IdentityIsTheAbsoluteUrlAndEqualityCoversEveryField) {
    const Workspace a = makeWorkspace("/home/me/My Repo/", "one");
    EXPECT_EQ(a.id(), QStringLiteral("file:///home/me/My%20Repo/"));
    EXPECT_EQ(a.name, QStringLiteral("My Repo"));

    const Workspace otherBookmark = makeWorkspace("/home/me/My Repo/", "two");
    EXPECT_EQ(a.id(), otherBookmark.id());
    EXPECT_NE(a, otherBookmark);
    EXPECT_EQ(a, makeWorkspace("/home/me/My Repo/", "one"));
    EXPECT_EQ(qHash(a), qHash(makeWorkspace("/home/me/My Repo/", "one")));
}

TEST(WorkspaceTest, JsonUsesTheThreeKeysAndRoundTrips) {
    const Workspace a = makeWorkspace("/srv/repo/", QByteArray("\x00\x01\xff", 3));
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"bookmark", "name", "path"}));
    EXPECT_EQ(json["path"].toString(), QStringLiteral("file:///srv/repo/"));
    EXPECT_EQ(json["bookmark"].toString(), QStringLiteral("AAH/"));
    EXPECT_EQ(json["name"].toString(), QStringLiteral("repo"));
    EXPECT_EQ(Workspace::fromJson(json), a);

    QJsonObject extra = json;
    extra["colour"] = "blue";
    EXPECT_EQ(Workspace::fromJson(extra), a);
}

TEST(WorkspaceTest, DecodingNeedsAllThreeKeysWellFormed) {
    const QJsonObject good = makeWorkspace("/srv/repo/").toJson();
    for (const char* key : {"name", "path", "bookmark"}) {
        QJsonObject missing = good;
        missing.remove(key);
        EXPECT_EQ(Workspace::fromJson(missing), std::nullopt) << key;
        QJsonObject wrongType = good;
        wrongType[key] = 5;
        EXPECT_EQ(Workspace::fromJson(wrongType), std::nullopt) << key;
    }
    QJsonObject badBase64 = good;
    badBase64["bookmark"] = "not base64!";
    EXPECT_EQ(Workspace::fromJson(badBase64), std::nullopt);
    EXPECT_EQ(Workspace::fromJson(QJsonValue("text")), std::nullopt);
}

}  // namespace workspace_tests
