/*
 * Runs downloads and uploads against a local server and checks the data, the progress values, the
 * errors and what is left on disk. The fixture points TMPDIR at a scratch directory of its own, so
 * a temporary file left behind after a cancelled or failed download shows up as a directory that
 * is not empty. Routes differ in how they send: with a known length, chunked, slowly, not until
 * released, or with an error status. Progress is collected through the callback given to start()
 * and judged by one shared helper.
 */
#include <base/CancellationError.h>
#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Service/NetworkService.h>
#include "Support/LocalServer.h"
#include "Support/TestRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace transfer_tests {

using namespace wirehaul;
using wirehaul::test::LocalServer;
using wirehaul::test::TestRequest;
namespace fs = std::filesystem;

namespace {

// Makes data in which a misplaced piece shows. The bytes begin 7, 38, 69 and repeat only every 251
// bytes, which does not divide the 64 KiB chunk size, so a chunk that is lost, doubled or swapped
// changes the content.
std::string pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + 7) % 251);
    return data;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// which then fails the comparison with the content.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every value finite and in [0, 1], never going back, starting at 0.
void expectSaneProgress(const std::vector<float>& values, bool complete) {
    // Guards front() and back() below. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0.0f);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_TRUE(std::isfinite(values[i])) << i;
        EXPECT_GE(values[i], 0.0f) << i;
        EXPECT_LE(values[i], 1.0f) << i;
        // Equal neighbours are allowed; only a step backwards fails.
        if (i > 0) {
            EXPECT_GE(values[i], values[i - 1]) << i;
        }
    }
    // With complete false nothing is said about the last value, so the cancel tests check for
    // themselves that it stayed below 1.
    if (complete) {
        EXPECT_EQ(values.back(), 1.0f);
    }
}

// Catches NetworkError only. Any other exception, a bare URLError included, passes through and
// fails the test, so using this helper also checks that the error came wrapped.
NetworkError captureNetworkError(const std::function<void()>& call) {
    try {
        call();
    } catch (const NetworkError& error) {
        return error;
    }
    ADD_FAILURE() << "no NetworkError thrown";
    return NetworkError::badServerResponse(HTTP::StatusCode::unknown, "none");
}

class WirehaulTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which the checks for emptiness depend on.
        scratch = fs::temp_directory_path() / ("wirehaul-tests-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const char* old = std::getenv("TMPDIR");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (old) oldTmp = old;
        setenv("TMPDIR", scratch.c_str(), 1);

        local.server.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(content.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Sends at most 64 KiB per call; the server calls again
                                         // with the new offset until everything is out. The 1 MiB
                                         // of content therefore takes 16 calls, enough for several
                                         // progress values.
                                         sink.write(content.data() + offset, std::min<size_t>(length, 64 * 1024));
                                         // A pause per chunk, so the client sees the file arrive in parts
                                         // even when the whole of it would fit in its socket buffers.
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                         return true;
                                     });
        });
        local.server.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream", [this, sent](size_t, httplib::DataSink& sink) {
                size_t n = std::min<size_t>(64 * 1024, content.size() - *sent);
                sink.write(content.data() + *sent, n);
                *sent += n;
                // done() comes in the same call as the last piece. At 64 KiB each, the sixteenth
                // write brings the count up to the content size.
                if (*sent == content.size()) sink.done();
                return true;
            });
        });
        local.server.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            local.record(req);
            // 8 MiB in pieces of 16 KiB makes 512 pieces, which with 5 ms before each takes over
            // 2.5 s. That leaves time to cancel in the middle.
            res.set_content_provider(content.size() * 8, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Returning false breaks the answer off, so a released
                                         // server does not go on sending to the end.
                                         if (local.isReleased()) return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                         // Wraps around the 1 MiB content. Offsets move in steps
                                         // of 16 KiB, which divides 1 MiB, so a piece ends at the
                                         // content's end at the latest and does not read past it.
                                         sink.write(content.data() + offset % content.size(), 16 * 1024);
                                         return true;
                                     });
        });
        local.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        local.server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            local.holdUntilReleased();
            res.set_content("late", "text/plain");
        });
        local.server.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            local.record(req);
            // Answers with the size it received, so an upload test can check the count from the
            // response alone.
            res.set_content("got " + std::to_string(req.body.size()), "text/plain");
        });
        local.server.Post("/reject", [](const httplib::Request&, httplib::Response& res) {
            res.status = 413;
            res.set_content("too big", "text/plain");
        });
        local.server.Post("/slowupload",
                          [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
                              // Takes the body piece by piece with a pause after each, which holds
                              // the sender back. Once the server is released it returns false and
                              // stops reading.
                              reader([this](const char*, size_t) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  return !local.isReleased();
                              });
                              res.set_content("done", "text/plain");
                          });
        local.start();
    }

    void TearDown() override {
        // Comes first so that handlers still waiting or sending can finish before the server
        // member is destroyed.
        local.release();
        // A variable that was not set before is removed again, since setting it to an empty string
        // would not be the same state.
        if (oldTmp) setenv("TMPDIR", oldTmp->c_str(), 1);
        else unsetenv("TMPDIR");
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, so cleaning up
        // cannot fail a test.
        fs::remove_all(scratch, ignored);
    }

    bool scratchIsEmpty() const { return fs::is_empty(scratch); }

    Network::Service service() { return Network::Service(ServerConfig::basic(asURL(local.url()))); }

    // Declared before the server and therefore destroyed after it, as the handlers read from it.
    // The size is 1 MiB.
    const std::string content = pattern(1 << 20);
    LocalServer local;
    fs::path scratch;
    std::optional<std::string> oldTmp;
};

}  // namespace

// Follows a downloaded file through its three ends: dropped with its handle, moved to a place of
// the caller's, or released to the caller.
TEST_F(WirehaulTransferTest, DownloadDeliversTheFileWithProgressAndOwnsItUntilTaken) {
    auto api = service();
    auto downloader = api.downloader(local.url("/file"));
    std::vector<float> progress;
    DownloadedFile file = downloader->start([&](float value) { progress.push_back(value); });
    expectSaneProgress(progress, true);
    // More than the two values that a download of unknown size reports, so progress did arrive on
    // the way.
    EXPECT_GT(progress.size(), 2u);
    EXPECT_EQ(downloader->progress(), 1.0f);
    ASSERT_TRUE(fs::exists(file.path()));
    // Shows that the download really uses TMPDIR. Without this, an empty scratch directory would
    // say nothing about leftovers.
    EXPECT_EQ(file.path().parent_path(), scratch);
    EXPECT_EQ(readFile(file.path()), content);

    // Not taken: gone with the handle.
    fs::path temporary = file.path();
    { DownloadedFile dropped = std::move(file); }
    // The move passed ownership to the inner handle, and the end of its scope deleted the file.
    EXPECT_FALSE(fs::exists(temporary));

    // Taken by a move to the caller's place.
    fs::path kept = scratch / "kept.bin";
    {
        DownloadedFile again = api.downloader(local.url("/file"))->start();
        // After the move the handle has an empty path and owns nothing, so its end must not delete
        // the kept file.
        again.moveTo(kept);
        EXPECT_TRUE(again.path().empty());
    }
    EXPECT_EQ(readFile(kept), content);
    // The kept file lies inside the scratch directory, so it has to go before the final check for
    // emptiness.
    fs::remove(kept);

    // Taken by release: the caller deletes it.
    fs::path released;
    { released = api.downloader(local.url("/file"))->start().release(); }
    EXPECT_TRUE(fs::exists(released));
    fs::remove(released);
    EXPECT_TRUE(scratchIsEmpty());
}

// A chunked answer has no total to divide by, so no fraction can be given: just 0 at the start and
// 1 once it is complete.
TEST_F(WirehaulTransferTest, UnknownTotalReportsOnlyZeroThenOne) {
    std::vector<float> progress;
    DownloadedFile file = service().downloader(local.url("/chunked"))->start([&](float v) { progress.push_back(v); });
    EXPECT_EQ(readFile(file.path()), content);
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(WirehaulTransferTest, CancelledDownloadEndsMidTransferAndLeavesNothing) {
    // From the progress callback, through the token.
    base::CancellationToken token;
    std::vector<float> progress;
    auto downloader = service().downloader(local.url("/slow"));
    EXPECT_THROW(downloader->start(
                     [&](float v) {
                         progress.push_back(v);
                         // The first value is 0, so waiting for more than 0 cancels only after
                         // data has arrived, in the middle of the transfer.
                         if (v > 0) token.cancel();
                     },
                     token),
                 base::CancellationError);
    expectSaneProgress(progress, false);
    EXPECT_LT(progress.back(), 1.0f);
    EXPECT_TRUE(scratchIsEmpty());

    // From another thread, through the downloader.
    auto second = service().downloader(local.url("/slow"));
    // Waits until progress has moved before cancelling, so the cancel hits a running transfer and
    // not one that has yet to start.
    std::thread canceller([&] {
        while (second->progress() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        second->cancel();
    });
    EXPECT_THROW(second->start(), base::CancellationError);
    canceller.join();
    // The server was still willing to send, so it was the cancel that ended the download and not
    // the server breaking off.
    EXPECT_FALSE(local.isReleased());
    EXPECT_TRUE(scratchIsEmpty());
    // A progress handler's own exception stops the transfer and reaches the caller.
    auto third = service().downloader(local.url("/slow"));
    // The handler's own exception type must come out of start() unchanged, neither wrapped in a
    // NetworkError nor turned into a cancellation.
    EXPECT_THROW(third->start([](float v) {
        if (v > 0) throw std::domain_error("stop");
    }),
                 std::domain_error);
    EXPECT_TRUE(scratchIsEmpty());
    // A cancelled downloader stays cancelled.
    EXPECT_THROW(second->start(), base::CancellationError);
}

TEST_F(WirehaulTransferTest, FailedDownloadsReportTheErrorAndLeaveNothing) {
    auto api = service();
    // An error status makes start() throw instead of saving the page as a file; the status and the
    // body travel in the error.
    auto missing = captureNetworkError([&] { api.downloader(local.url("/missing"))->start(); });
    EXPECT_EQ(missing.kind(), NetworkError::Case::badServerResponse);
    EXPECT_EQ(missing.statusCode(), HTTP::StatusCode::notFound);
    EXPECT_EQ(missing.body(), "nope");

    // The route holds its answer until released, which happens only in TearDown, so the short
    // timeout has to end the call.
    Network::Downloader stalled(local.url("/stall"), 0.3);
    auto timedOut = captureNetworkError([&] { stalled.start(); });
    ASSERT_TRUE(timedOut.urlError());
    EXPECT_EQ(timedOut.urlError()->code(), URLError::Code::timedOut);

    std::string deadURL;
    {
        // This server lives just long enough to hand out a URL. After the block nothing listens on
        // its port, so connecting is refused.
        LocalServer gone;
        gone.start();
        deadURL = gone.url("/file");
    }
    auto refused = captureNetworkError([&] { Network::Downloader(deadURL).start(); });
    ASSERT_TRUE(refused.urlError());
    EXPECT_EQ(refused.urlError()->code(), URLError::Code::cannotConnectToHost);
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(WirehaulTransferTest, UploadSendsTheBuiltBodyWithProgress) {
    TestRequest request;
    request.path.value = "upload";
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::json;
    request.bodyValue = nlohmann::json{{"blob", std::string(300000, 'x')}};
    auto api = service();
    auto uploader = api.uploader(request);
    // The body is already built when the uploader is created, so it can be compared before start()
    // sends anything.
    EXPECT_EQ(uploader->data(), request.bodyValue->dump());
    EXPECT_EQ(uploader->request().httpBody, uploader->data());
    std::vector<float> progress;
    std::string answer = uploader->start([&](float v) { progress.push_back(v); });
    // The JSON around the 300000 characters adds 11 more, so the expected answer is "got 300011".
    EXPECT_EQ(answer, "got " + std::to_string(uploader->data().size()));
    expectSaneProgress(progress, true);
    auto wire = local.requests().back();
    EXPECT_EQ(wire.body, uploader->data());
    EXPECT_EQ(wire.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(wire.get_header_value("User-Agent"), "Wirehaul/0.10.1");

    // A request without a body uploads empty data.
    TestRequest empty;
    empty.path.value = "upload";
    empty.method = HTTP::Method::post;
    auto emptyUploader = api.uploader(empty);
    EXPECT_EQ(emptyUploader->data(), "");
    EXPECT_EQ(emptyUploader->start(), "got 0");
    // Even an empty upload states its length, so the server knows that no body follows.
    EXPECT_EQ(local.requests().back().get_header_value("Content-Length"), "0");
}

// The transfer itself succeeds here; it is the 413 status that must turn the answer into an error,
// with its body kept.
TEST_F(WirehaulTransferTest, UploadAnsweredWithAnErrorStatusFails) {
    TestRequest request;
    request.path.value = "reject";
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::body;
    request.parametersValue = {{"a", "b"}};
    auto error = captureNetworkError([&] { service().uploader(request)->start(); });
    EXPECT_EQ(error.kind(), NetworkError::Case::badServerResponse);
    EXPECT_EQ(error.statusCode(), HTTP::StatusCode::payloadTooLarge);
    EXPECT_EQ(error.body(), "too big");
}

TEST_F(WirehaulTransferTest, CancelledUploadEndsMidTransfer) {
    TestRequest request;
    request.path.value = "slowupload";
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::multipart;
    MultipartFormData form("B");
    // 16 MiB against a server that pauses after each piece: the upload cannot simply vanish into
    // socket buffers, so there is still something left to cancel when progress first moves.
    form.append(pattern(16 << 20), "file", "big.bin", "application/octet-stream");
    request.multipartValue = form;
    auto uploader = service().uploader(request);
    std::vector<float> progress;
    EXPECT_THROW(uploader->start([&](float v) {
        progress.push_back(v);
        // Cancels from inside the uploader's own callback, on the same uploader that is running,
        // so cancel() must work while start() is still on the stack.
        if (v > 0) uploader->cancel();
    }),
                 base::CancellationError);
    expectSaneProgress(progress, false);
    EXPECT_LT(progress.back(), 1.0f);
}

TEST_F(WirehaulTransferTest, UploaderBuildErrorsAreThrownAsTheyAre) {
    TestRequest request;
    request.path.value = "upload";
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::json;
    // A lone 0xff byte is not valid UTF-8. The json value accepts it, and only turning it into
    // text throws.
    request.bodyValue = nlohmann::json(std::string("\xff"));
    // The error comes from uploader() itself, as start() is not called, and must keep its json
    // type instead of being wrapped in a NetworkError.
    EXPECT_THROW(service().uploader(request), nlohmann::json::type_error);
}

}  // namespace transfer_tests
