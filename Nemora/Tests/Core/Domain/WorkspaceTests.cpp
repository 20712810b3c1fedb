/*
 * Checks a workspace's identity, its JSON form and the title that tells it from others in a list.
 * The id comes from the folder URL alone, whereas equality also covers the name and the bookmark.
 * Decoding gives back an equal workspace, or nothing when a key is missing or malformed. A title
 * stays the bare name until another folder in the list shares it.
 */
#include "Core/Domain/Workspace.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace workspace_tests {

using nemora::Workspace;

namespace {

Workspace makeWorkspace(const QString& folder, const QByteArray& bookmark = "bm") {
    const QUrl url = QUrl::fromLocalFile(folder);
    // A URL path that ends in a slash has an empty file name, so the name is taken after dropping
    // that last character: "/srv/repo/" gives "repo". The stored URL keeps its slash.
    return Workspace{url.fileName().isEmpty() ? QUrl::fromLocalFile(folder.chopped(1)).fileName() : url.fileName(),
                     url, bookmark};
}

}  // namespace

TEST(WorkspaceTest, IdentityIsTheAbsoluteUrlAndEqualityCoversEveryField) {
    const Workspace a = makeWorkspace("/home/me/My Repo/", "one");
    EXPECT_EQ(a.id(), QStringLiteral("file:///home/me/My%20Repo/"));
    EXPECT_EQ(a.name, QStringLiteral("My Repo"));

    const Workspace otherBookmark = makeWorkspace("/home/me/My Repo/", "two");
    // A changed bookmark leaves the id alone but makes the workspaces unequal, so looking one up
    // by id and comparing it are different questions.
    EXPECT_EQ(a.id(), otherBookmark.id());
    EXPECT_NE(a, otherBookmark);
    EXPECT_EQ(a, makeWorkspace("/home/me/My Repo/", "one"));
    EXPECT_EQ(qHash(a), qHash(makeWorkspace("/home/me/My Repo/", "one")));
}

TEST(WorkspaceTest, JsonUsesTheThreeKeysAndRoundTrips) {
    // The length is given because the first byte is NUL, which would end a plain C string at once.
    // The bytes 00 01 FF encode to "AAH/".
    const Workspace a = makeWorkspace("/srv/repo/", QByteArray("\x00\x01\xff", 3));
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"bookmark", "name", "path"}));
    EXPECT_EQ(json["path"].toString(), QStringLiteral("file:///srv/repo/"));
    EXPECT_EQ(json["bookmark"].toString(), QStringLiteral("AAH/"));
    EXPECT_EQ(json["name"].toString(), QStringLiteral("repo"));
    EXPECT_EQ(Workspace::fromJson(json), a);

    QJsonObject extra = json;
    extra["colour"] = "blue";
    // Unknown keys are ignored, so they do not stop a workspace from loading.
    EXPECT_EQ(Workspace::fromJson(extra), a);
}

TEST(WorkspaceTest, DecodingNeedsAllThreeKeysWellFormed) {
    const QJsonObject good = makeWorkspace("/srv/repo/").toJson();
    for (const char* key : {"name", "path", "bookmark"}) {
        QJsonObject missing = good;
        missing.remove(key);
        EXPECT_EQ(Workspace::fromJson(missing), std::nullopt) << key;
        QJsonObject wrongType = good;
        // A number in place of text must be refused, not converted to an empty string.
        wrongType[key] = 5;
        EXPECT_EQ(Workspace::fromJson(wrongType), std::nullopt) << key;
    }
    QJsonObject badBase64 = good;
    // Spaces and "!" lie outside the base64 alphabet. Qt's default decoding skips such characters,
    // so this passes only when decoding is strict.
    badBase64["bookmark"] = "not base64!";
    EXPECT_EQ(Workspace::fromJson(badBase64), std::nullopt);
    EXPECT_EQ(Workspace::fromJson(QJsonValue("text")), std::nullopt);
}

// A title grows only as far as needed: the name, then the holding folder's name, then that
// folder's path, and at last the workspace's own path. Names are compared without regard to case,
// so "app" and "App" count as shared; both lie in a folder called "work", which is why their
// holders' paths are shown.
TEST(WorkspaceTest, TwoFoldersOfOneNameAreToldApartByTheirHolders) {
    const Workspace work = makeWorkspace("/home/me/work/app/");
    const Workspace personal = makeWorkspace("/home/me/personal/app/");
    const Workspace otherWork = makeWorkspace("/srv/work/App/");
    const Workspace tools = makeWorkspace("/home/me/work/tools/");
    const QString dash = QStringLiteral(" \u2014 ");
    struct Case {
        const char* name;
        Workspace workspace;
        QList<Workspace> all;
        QString expected;
    };
    // In the last case "tools" and "Tools" lie in the same folder, so even the holder's path
    // "/home/me/work" would not separate them. A workspace listed twice has the same identity and
    // does not count as a rival.
    const Case cases[] = {
        {"alone", work, {work, tools}, QStringLiteral("app")},
        {"a name shared", work, {work, personal, tools}, QStringLiteral("app") + dash + QStringLiteral("work")},
        {"the other of the pair", personal, {work, personal}, QStringLiteral("app") + dash + QStringLiteral("personal")},
        {"holders of one name too: their paths", work, {work, otherWork}, QStringLiteral("app") + dash + QStringLiteral("/home/me/work")},
        {"and the other", otherWork, {work, otherWork}, QStringLiteral("App") + dash + QStringLiteral("/srv/work")},
        {"itself listed twice is not a pair", tools, {tools, tools}, QStringLiteral("tools")},
        {"names differing in case in one folder: their own paths", Workspace{QStringLiteral("Tools"), QUrl::fromLocalFile(QStringLiteral("/home/me/work/Tools/")), "bm"},
         {tools, Workspace{QStringLiteral("Tools"), QUrl::fromLocalFile(QStringLiteral("/home/me/work/Tools/")), "bm"}},
         QStringLiteral("Tools") + dash + QStringLiteral("/home/me/work/Tools")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.workspace.title(c.all), c.expected) << c.name;
}

}  // namespace workspace_tests
