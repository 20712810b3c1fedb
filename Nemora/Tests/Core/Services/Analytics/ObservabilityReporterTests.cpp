/*
 * Checks which reporter the application gets and what that reporter passes on to its client.
 * FakeClient stands in for the real service and records each call, so the tests can read the
 * results from its fields. ObservabilityBootstrap picks between a reporter that does nothing and
 * one that forwards; CloudObservabilityReporter is then driven directly for events, errors and
 * user IDs. Each test creates its own client, but the environment variable used in the first test
 * belongs to the whole process.
 */
#include "Core/Services/Analytics/AppAnalyticsEvent.h"
#include "Core/Services/Analytics/CloudObservabilityReporter.h"
#include "Core/Services/Analytics/GitOperationAnalyticsEvent.h"
#include "Core/Services/Analytics/NoopObservabilityReporter.h"
#include "Core/Services/Analytics/ObservabilityBootstrap.h"

#include <gtest/gtest.h>

namespace observability_reporter_tests {

using namespace nemora;

namespace {

// Starts with values that no test sends, so a call can be told from no call. The user fields begin
// as "unset" because nullopt and an empty string are real results of clearing the user, and
// collection is nullopt until it is switched on or off.
class FakeClient : public ObservabilityClient {
public:
    int configureCalls = 0;
    bool configured = false;
    std::optional<bool> collection;
    QList<std::pair<QString, QVariantMap>> events;
    QStringList crashLog;
    struct Error {
        QString domain;
        int code;
        QString description;
        QVariantMap userInfo;
    };
    QList<Error> errors;
    std::optional<QString> analyticsUser = QStringLiteral("unset");
    QString crashUser = QStringLiteral("unset");

    bool isConfigured() const override { return configured; }
    // Ignores the configuration's content and only counts the call. Setting configured makes
    // isConfigured answer true from then on, which the repeated makeReporter call relies on.
    void configure(const QJsonObject&) override {
        ++configureCalls;
        configured = true;
    }
    void setAnalyticsCollectionEnabled(bool enabled) override { collection = enabled; }
    void logEvent(const QString& name, const QVariantMap& parameters) override { events.append({name, parameters}); }
    void setAnalyticsUserID(const std::optional<QString>& userID) override { analyticsUser = userID; }
    void appendCrashLog(const QString& line) override { crashLog.append(line); }
    void recordError(const QString& domain, int code, const QString& description, const QVariantMap& userInfo) override {
        errors.append({domain, code, description, userInfo});
    }
    void setCrashUserID(const QString& userID) override { crashUser = userID; }
};

// Tests the dynamic type behind the interface. A null reporter also gives false, as the cast of a
// null pointer is null.
bool isNoop(const std::shared_ptr<ObservabilityReporting>& reporter) {
    return dynamic_cast<NoopObservabilityReporter*>(reporter.get()) != nullptr;
}

}  // namespace

TEST(ObservabilityReporterTest, ReporterChoice) {
    const QJsonObject configuration{{"apiKey", "k"}};
    FakeClient client;

    // A true first argument wins even though a configuration is present, and the client is not
    // touched. The next case gets the same reporter from a missing configuration, with collection
    // still nullopt.
    EXPECT_TRUE(isNoop(ObservabilityBootstrap::makeReporter(true, configuration, client)));
    EXPECT_EQ(client.configureCalls, 0);
    EXPECT_TRUE(isNoop(ObservabilityBootstrap::makeReporter(false, std::nullopt, client)));
    EXPECT_EQ(client.collection, std::nullopt);

    EXPECT_FALSE(isNoop(ObservabilityBootstrap::makeReporter(false, configuration, client)));
    EXPECT_EQ(client.configureCalls, 1);
    EXPECT_EQ(client.collection, true);
    // A client configured earlier in the process stays as it is.
    EXPECT_FALSE(isNoop(ObservabilityBootstrap::makeReporter(false, configuration, client)));
    EXPECT_EQ(client.configureCalls, 1);

    // The result is dereferenced directly, so this resource has to be built into the test binary.
    EXPECT_EQ(ObservabilityBootstrap::bundledConfiguration(":/nemora/TestObservability.json")->value("apiKey"),
              QStringLiteral("test-key"));
    EXPECT_EQ(ObservabilityBootstrap::bundledConfiguration(":/nemora/Missing.json"), std::nullopt);
    // The application ships no configuration, so nothing is reported.
    EXPECT_EQ(ObservabilityBootstrap::bundledConfiguration(), std::nullopt);

    // Changes the environment of the whole process, so the variable is removed again before the
    // last check and does not carry over to later tests.
    qputenv(ObservabilityBootstrap::testEnvironmentVariable, "");
    EXPECT_TRUE(isNoop(ObservabilityBootstrap::makeReporter()));
    qunsetenv(ObservabilityBootstrap::testEnvironmentVariable);
    EXPECT_TRUE(isNoop(ObservabilityBootstrap::makeReporter()));
}

TEST(ObservabilityReporterTest, TrackLogsAndLeavesABreadcrumb) {
    FakeClient client;
    // The reporter works on this very client, so the client is declared first and outlives it.
    CloudObservabilityReporter reporter(client);
    reporter.track(AppAnalyticsEvent::launched());
    reporter.track(GitOperationAnalyticsEvent::completed(AnalyticsGitOperation::push, 12, std::nullopt));

    // ASSERT ends the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(client.events.size(), 2);
    EXPECT_EQ(client.events[0].first, QStringLiteral("app_launched"));
    EXPECT_TRUE(client.events[0].second.isEmpty());
    EXPECT_EQ(client.events[1].second.value("duration_ms").toLongLong(), 12);
    // Each tracked event also leaves one line in the crash log. An event without properties prints
    // "[:]", and the absent item count does not appear.
    EXPECT_EQ(client.crashLog, (QStringList{"app_launched [:]",
                                            "git_operation_completed [\"duration_ms\": 12, \"operation\": \"push\"]"}));

    // Keys come out sorted, because QVariantMap orders them: flag, half, ratio, text. The real 1.0
    // keeps its decimal, and quotes inside text are escaped.
    EXPECT_EQ(CloudObservabilityReporter::describe(
                  {{"ratio", 1.0}, {"half", 0.5}, {"flag", true}, {"text", QStringLiteral("say \"hi\"")}}),
              QStringLiteral("[\"flag\": true, \"half\": 0.5, \"ratio\": 1.0, \"text\": \"say \\\"hi\\\"\"]"));
}

TEST(ObservabilityReporterTest, RecordAndUserID) {
    FakeClient client;
    CloudObservabilityReporter reporter(client);
    // The context brings its own error_type to show which one wins: "pushRejected" replaces "from
    // context", while area is kept.
    reporter.record("pushRejected", {{"area", AnalyticsValue::string("repository_action")},
                                     {"error_type", AnalyticsValue::string("from context")}});
    ASSERT_EQ(client.errors.size(), 1);
    EXPECT_EQ(client.errors[0].domain, QStringLiteral("Nemora"));
    EXPECT_EQ(client.errors[0].code, 0);
    EXPECT_EQ(client.errors[0].description, QStringLiteral("pushRejected"));
    EXPECT_EQ(client.errors[0].userInfo,
              (QVariantMap{{"area", QStringLiteral("repository_action")}, {"error_type", QStringLiteral("pushRejected")}}));
    // Recording an error must not also log an analytics event.
    EXPECT_TRUE(client.events.isEmpty());

    reporter.setUserID(QStringLiteral("user-1"));
    EXPECT_EQ(client.analyticsUser, QStringLiteral("user-1"));
    EXPECT_EQ(client.crashUser, QStringLiteral("user-1"));
    // Clearing the user differs by channel: analytics receives nullopt, while the crash side,
    // which takes a plain QString, receives an empty one.
    reporter.setUserID(std::nullopt);
    EXPECT_EQ(client.analyticsUser, std::nullopt);
    EXPECT_EQ(client.crashUser, QString());
}

}  // namespace observability_reporter_tests
