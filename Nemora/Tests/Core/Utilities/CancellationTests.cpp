/*
 * Checks that isCancellation recognises a cancellation by its type, bare or wrapped, and then
 * follows one through a real HTTP call. There a stub server withholds its reply while a timer
 * cancels the token, and the exception that ends the call is passed to isCancellation and to
 * ErrorPresenter, which must show nothing.
 */
#include "Core/Utilities/Cancellation.h"

#include "Core/Services/ErrorPresenter.h"
#include "Core/Utilities/BlockingCall.h"
#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <wirehaul/HTTP/URL.h>
#include <wirehaul/Service/NetworkService.h>

#include <QTimer>
#include <QUnhandledException>

#include <gtest/gtest.h>

namespace cancellation_tests {

using namespace nemora;
using nemora::testing::StubServer;
using nemora::testing::waitForTask;

namespace {

// A plain GET for "stall", which together with the server's /api base reaches the route registered
// below. endpoint() returns a reference to a member, so it is valid only as long as the request.
struct StallRequest : wirehaul::Requestable {
    struct Path : wirehaul::EndpointType {
        std::string path() const override { return "stall"; }
    } path;
    wirehaul::Request::Encoding encoding() const override { return wirehaul::Request::Encoding::query; }
    wirehaul::HTTP::Method httpMethod() const override { return wirehaul::HTTP::Method::get; }
    const wirehaul::EndpointType& endpoint() const override { return path; }
};

}  // namespace

TEST(CancellationTest, BothPackagesCancellationsAreCancellationsAndNothingElseIs) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool expected;
    };
    // The "other" case has a message that reads like a cancellation but an ordinary type, so
    // matching on text would fail here. A null pointer is no cancellation either.
    const Case cases[] = {
        // The engine's, the HTTP client's and the application's, one type.
        {"cancellation", std::make_exception_ptr(base::CancellationError()), true},
        {"wrapped",
         std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(base::CancellationError()))), true},
        {"other", std::make_exception_ptr(std::runtime_error("The operation was cancelled.")), false},
        {"none", nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isCancellation(c.error), c.expected) << c.name;
}

TEST(CancellationTest, ACancelledHTTPCallEndsAtOnceAndShowsNothing) {
    StubServer stub;
    stub.server.Get("/api/stall", [&stub](const httplib::Request& request, httplib::Response& response) {
        stub.record(request);
        // The reply cannot arrive before release(), so the call has no normal way to finish first.
        stub.holdUntilReleased();
        response.set_content("late", "text/plain");
    });
    stub.start();
    auto service = std::make_shared<wirehaul::Network::Service>(
        wirehaul::ServerConfig::basic(*wirehaul::URL::parse(stub.url("/api"))));

    base::CancellationToken token;
    // The application's token goes to the HTTP client as it is.
    auto call = runBlocking([service, token] { return service->data(StallRequest(), false, token); });
    // The timer fires from the event loop that waitForTask runs on this thread, 200 ms in, well
    // within the five seconds allowed for the wait.
    QTimer::singleShot(200, [token] { token.cancel(); });

    std::exception_ptr failure;
    try {
        waitForTask(std::move(call), std::chrono::seconds(5));
    } catch (...) {
        failure = std::current_exception();
    }
    // Release comes before the assertions: a failing ASSERT_TRUE returns from the test, and the
    // server's handler would still be held while the stub is destroyed.
    stub.release();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(isCancellation(failure));

    ErrorPresenter presenter;
    presenter.showAlert(failure);
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_TRUE(presenter.message().isEmpty());
}

}  // namespace cancellation_tests
