// Sign-in callbacks reach the running instance over a user-only socket, and
// only addresses of the exact scheme get through.
#include "App/Shell/CallbackServer.h"
#include "App/Shell/CallbackURLFilter.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace callback_server_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;

namespace {

const QString scheme = QStringLiteral("nemora");

// Points the runtime folder at a private scratch folder for the test's life.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() : previous_(qgetenv("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
    }
    ~PrivateRuntimeFolder() {
        if (previous_.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", previous_);
        }
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// Sends raw bytes as a second instance would, without its checks.
void sendRaw(const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(CallbackServer::socketPath(scheme));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
    socket.disconnectFromServer();
}

}  // namespace

TEST(CallbackURLFilterTest, PassesOnlyTheExactScheme) {
    const struct {
        const char* text;
        bool passes;
    } cases[] = {
        {"nemora://callback?code=1&state=abc", true},
        {"nemora:callback", true},
        {"Nemora://callback?code=1", false},      // QUrl would lower-case it
        {"NEMORA://callback", false},
        {"nemora-other://callback", false},       // a longer scheme with ours as its start
        {"nemorax://callback", false},
        {"https://example.com/nemora://", false},
        {"callback?code=1", false},               // no scheme
        {"", false},
        {"nemora://call back", false},            // does not parse strictly
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(CallbackURLFilter::accept(QString::fromUtf8(testCase.text), scheme).has_value(), testCase.passes)
            << testCase.text;
    }
    EXPECT_FALSE(CallbackURLFilter::accept(QStringLiteral("nemora://callback"), QString()));
}

TEST(CallbackServerTest, TheSocketIsTheUsersOwnInTheRuntimeFolder) {
    PrivateRuntimeFolder runtime;
    CallbackServer server(scheme);
    ASSERT_TRUE(server.listen());

    const QString path = CallbackServer::socketPath(scheme);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QString::number(::getuid())));
    struct stat status {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << status.st_mode;
    EXPECT_EQ(status.st_uid, ::getuid());
}

TEST(CallbackServerTest, PassesOnOneExactAddressAndDropsEverythingElse) {
    PrivateRuntimeFolder runtime;
    CallbackServer server(scheme);
    ASSERT_TRUE(server.listen());
    QStringList received;
    QObject::connect(&server, &CallbackServer::urlReceived, [&](const QString& text) { received.append(text); });

    // Foreign, case-changed and oversized messages, then a good one: only it arrives.
    sendRaw("https://example.com/\n");
    sendRaw("Nemora://callback?code=1\n");
    sendRaw("not an address\n");
    sendRaw("nemora://callback?code=" + QByteArray(CallbackServer::maximumMessageBytes, 'a') + "\n");
    sendRaw("nemora://callback?code=" + QByteArray(CallbackServer::maximumMessageBytes * 4, 'b'));
    // One message a connection: the second line is never read.
    sendRaw("nemora://callback?code=first\nnemora://callback?code=second\n");
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    drainEvents();
    EXPECT_EQ(received, QStringList{QStringLiteral("nemora://callback?code=first")});

    // The client side checks too: it sends nothing that would be dropped.
    EXPECT_FALSE(CallbackServer::forward(QStringLiteral("NEMORA://callback"), scheme));
    EXPECT_FALSE(CallbackServer::forward(QStringLiteral("https://example.com"), scheme));
    EXPECT_TRUE(CallbackServer::forward(QStringLiteral("nemora://callback?code=2"), scheme));
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.last(), QStringLiteral("nemora://callback?code=2"));
}

TEST(CallbackServerTest, ReplacesAStaleSocketButNotALiveOne) {
    PrivateRuntimeFolder runtime;
    const QString path = CallbackServer::socketPath(scheme);
    {
        // A socket file whose instance is gone: bound, never listening, closed.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(stale, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        ASSERT_LT(static_cast<std::size_t>(bytes.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(stale);
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    CallbackServer first(scheme);
    EXPECT_TRUE(first.listen());

    // Another instance does not take the socket of one that answers.
    CallbackServer second(scheme);
    EXPECT_FALSE(second.listen());
    QStringList received;
    QObject::connect(&first, &CallbackServer::urlReceived, [&](const QString& text) { received.append(text); });
    EXPECT_TRUE(CallbackServer::forward(QStringLiteral("nemora://callback?code=3"), scheme));
    EXPECT_TRUE(processEventsUntil([&] { return received.size() == 1; }));
}

TEST(CallbackServerTest, ASecondStartOfTheProgramHandsItsAddressOverAndEnds) {
    PrivateRuntimeFolder runtime;
    const QString programScheme = GitHubConfig::callbackScheme();
    CallbackServer server(programScheme);
    ASSERT_TRUE(server.listen());
    QStringList received;
    QObject::connect(&server, &CallbackServer::urlReceived, [&](const QString& text) { received.append(text); });

    const QString address = programScheme + QStringLiteral("://callback?code=abc&state=xyz");
    QTemporaryDir home;
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(NEMORA_APP_BINARY), {address});
    ASSERT_TRUE(second.waitForStarted());

    // Generous: the program runs under the sanitizers.
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty() && second.state() == QProcess::NotRunning; },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(received, QStringList{address});
    // It handed over and ended: it wrote no desktop entry of its own.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/applications/nemora.desktop"))));
}

TEST(CallbackServerTest, LaterStartsHandOverTheirMessagesToTheRunningInstance) {
    PrivateRuntimeFolder runtime;
    QTemporaryDir scratch;
    const QString repository = scratch.filePath(QStringLiteral("repo"));
    // A repository git finds: the running instance asks git before opening.
    ASSERT_EQ(QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), repository}), 0);
    const QString notARepository = scratch.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(notARepository));

    CallbackServer running(scheme);
    ASSERT_EQ(running.listenOrHandOver(CallbackServer::messagesFor(std::nullopt, std::nullopt, scheme)),
              CallbackServer::Start::listening);
    QStringList events;
    QObject::connect(&running, &CallbackServer::raiseRequested, [&] { events << QStringLiteral("raise"); });
    QObject::connect(&running, &CallbackServer::openRequested,
                     [&](const QString& folder) { events << QStringLiteral("open ") + folder; });
    QObject::connect(&running, &CallbackServer::urlReceived,
                     [&](const QString& text) { events << QStringLiteral("address ") + text; });

    const struct {
        std::optional<QString> address;
        std::optional<QString> folder;
        QStringList expected;
    } starts[] = {
        {std::nullopt, std::nullopt, {QStringLiteral("raise")}},
        {std::nullopt, repository, {QStringLiteral("open ") + QFileInfo(repository).canonicalFilePath()}},
        {QStringLiteral("nemora://callback?state=s#access_token=t"), std::nullopt,
         {QStringLiteral("address nemora://callback?state=s#access_token=t")}},
        // Another letter case is no callback of ours: the start ends, nothing is passed on or raised.
        {QStringLiteral("NEMORA://callback?state=s#access_token=t"), std::nullopt, {}},
        {QStringLiteral("https://example.com/"), std::nullopt, {}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.address.value_or(start.folder.value_or(QStringLiteral("plain start"))).toStdString());
        events.clear();
        CallbackServer later(scheme);
        EXPECT_EQ(later.listenOrHandOver(CallbackServer::messagesFor(start.address, start.folder, scheme)),
                  CallbackServer::Start::handedOver);
        if (!start.expected.isEmpty()) {
            ASSERT_TRUE(processEventsUntil([&] { return !events.isEmpty(); }));
        }
        drainEvents();
        EXPECT_EQ(events, start.expected);
    }

    // The running instance opens only repositories, whatever a message names.
    events.clear();
    sendRaw("open " + QUrl::fromLocalFile(notARepository).toEncoded() + "\n");
    sendRaw("open not-a-url\n");
    sendRaw("raise now\n");
    drainEvents();
    EXPECT_EQ(events, QStringList{});
}

TEST(CallbackServerTest, NothingIsWrittenToASocketOfAnotherUserOrInAFolderOthersCanReach) {
    PrivateRuntimeFolder runtime;
    const QString path = CallbackServer::socketPath(scheme);
    // A listener that records whatever reaches it, with none of the program's checks.
    QLocalServer foreign;
    ASSERT_TRUE(foreign.listen(path));
    int connections = 0;
    QByteArray received;
    QObject::connect(&foreign, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = foreign.nextPendingConnection()) {
            ++connections;
            // The real credentials of a real connection: the check reads the right thing.
            EXPECT_EQ(HandoverTrust::peerUserOf(socket->socketDescriptor()), std::optional<uid_t>(::getuid()));
            QObject::connect(socket, &QLocalSocket::readyRead, [&received, socket] { received += socket->readAll(); });
        }
    });
    const QString address = QStringLiteral("nemora://callback?state=s#access_token=secret");

    // The process at the other end runs as someone else.
    HandoverTrust otherUser;
    otherUser.peerUser = [](qintptr) { return std::optional<uid_t>(::getuid() + 1); };
    EXPECT_FALSE(CallbackServer::forward(address, scheme, 3000, otherUser));
    CallbackServer start(scheme);
    QString reason;
    EXPECT_EQ(start.listenOrHandOver(CallbackServer::messagesFor(address, std::nullopt, scheme), &reason, otherUser),
              CallbackServer::Start::alone);
    EXPECT_TRUE(reason.contains(QStringLiteral("another user"))) << reason.toStdString();
    // Nor can the credentials be read at all.
    HandoverTrust unknown;
    unknown.peerUser = [](qintptr) { return std::optional<uid_t>(); };
    EXPECT_FALSE(CallbackServer::forward(address, scheme, 3000, unknown));
    ASSERT_TRUE(processEventsUntil([&] { return connections == 3; }));
    drainEvents();
    EXPECT_EQ(received, QByteArray());
    // That start listens nowhere: the foreign socket still answers at the path.
    QLocalSocket probe;
    probe.connectToServer(path);
    ASSERT_TRUE(processEventsUntil([&] { return connections == 4; }));

    // A runtime folder that others can enter: no connection is even made.
    for (const QFileDevice::Permissions mode :
         {QFileDevice::Permissions(QFileDevice::ExeOther), QFileDevice::ReadGroup | QFileDevice::ExeGroup}) {
        ASSERT_TRUE(QFile::setPermissions(
            runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | mode));
        EXPECT_FALSE(CallbackServer::untrustedReason(scheme).isEmpty());
        EXPECT_FALSE(CallbackServer::forward(address, scheme));
        CallbackServer openFolderStart(scheme);
        EXPECT_EQ(openFolderStart.listenOrHandOver(CallbackServer::messagesFor(address, std::nullopt, scheme)),
                  CallbackServer::Start::alone);
    }
    drainEvents();
    EXPECT_EQ(connections, 4) << "none but the probe's";
    EXPECT_EQ(received, QByteArray());

    // The same folder made private again: the program's own listener gets it.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_TRUE(CallbackServer::untrustedReason(scheme).isEmpty());
    EXPECT_TRUE(CallbackServer::forward(address, scheme));
    ASSERT_TRUE(processEventsUntil([&] { return received.contains("secret"); }));
}

}  // namespace callback_server_tests
