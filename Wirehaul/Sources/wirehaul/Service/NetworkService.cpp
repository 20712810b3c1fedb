/*
 * Runs a request through build, adapt, send and judge, and repeats the whole round when an
 * interceptor asks for it. perform() holds that loop; data(), response() and send() only pick
 * parts of its answer. Downloads and uploads go round the loop: their objects are handed to the
 * caller, who starts them, and the interceptors are not consulted.
 */
#include <wirehaul/Service/NetworkService.h>

#include <base/CancellationError.h>
#include <wirehaul/HTTP/CurlTransfer.h>
#include <wirehaul/Requests/RequestConfig.h>

namespace wirehaul::Network {

Service::Service(ServerConfig server, std::vector<std::shared_ptr<NetworkInterceptor>> interceptors,
                 std::shared_ptr<NetworkLoggerProtocol> logger)
    : server_(std::move(server)), logger_(std::move(logger)), interceptors_(std::move(interceptors)) {}

Service::Answer Service::perform(const Requestable& request, bool printJSONResponse, const base::CancellationToken& token) {
    // Counts retries, not sends: with maxRetryCount 2, attempts 0, 1 and 2 may be sent, and a
    // failure of attempt 2 is final.
    int attempt = 0;
    auto askInterceptors = [&](const URLRequest& sent, const NetworkError& error) {
        if (attempt >= maxRetryCount) return false;
        // The first interceptor to say yes settles it and later ones are not asked. retry() may
        // block, as RetryPolicy does while it waits out its delay.
        for (const auto& interceptor : interceptors_) {
            if (interceptor->retry(sent, error, attempt, token)) return true;
        }
        return false;
    };

    while (true) {
        token.throwIfCancelled();
        URLRequest built;
        try {
            // Built again on each round, so the headers, and with them the token, are fresh after
            // a retry. The interceptors then adapt it in list order, each receiving the previous
            // one's result.
            built = configure(request, server_, logger_.get());
            for (const auto& interceptor : interceptors_) built = interceptor->adapt(std::move(built), token);
        } catch (const base::CancellationError&) {
            // Passed on unwrapped; the handler below would otherwise turn a cancellation into an
            // encoding error.
            throw;
        } catch (...) {
            throw NetworkError::encodingError(std::current_exception());
        }

        CurlTransfer::Result result;
        try {
            result = CurlTransfer::perform(built, {}, token);
        } catch (const URLError& failure) {
            NetworkError error = NetworkError::networkError(failure);
            if (askInterceptors(built, error)) {
                ++attempt;
                continue;
            }
            throw error;
        }

        // Logged before the status is judged, so failed attempts appear too, and before the body
        // is moved away.
        if (logger_) logger_->logResponse(result.body, result.response, printJSONResponse);
        // Thrown without asking the interceptors, so an answer that is not HTTP is not retried.
        if (!result.response.isHTTP()) throw NetworkError::badServerResponse(HTTP::StatusCode::unknown, {});
        if (HTTP::isAccepted(result.response.statusCode)) return Answer{std::move(result.body), std::move(result.response)};

        NetworkError error =
            NetworkError::badServerResponse(HTTP::statusCodeOrUnknown(result.response.statusCode), std::move(result.body));
        if (askInterceptors(built, error)) {
            ++attempt;
            continue;
        }
        throw error;
    }
}

std::string Service::data(const Requestable& request, bool printJSONResponse, const base::CancellationToken& token) {
    return perform(request, printJSONResponse, token).data;
}

HTTP::StatusCode Service::response(const Requestable& request, bool printJSONResponse, const base::CancellationToken& token) {
    return HTTP::statusCodeOrUnknown(perform(request, printJSONResponse, token).response.statusCode);
}

HTTP::Response<std::string> Service::send(const Requestable& request, bool printJSONResponse,
                                          const base::CancellationToken& token) {
    Answer answer = perform(request, printJSONResponse, token);
    HTTP::Response<std::string> out;
    out.body = std::move(answer.data);
    out.statusCode = HTTP::statusCodeOrUnknown(answer.response.statusCode);
    for (const auto& [name, value] : answer.response.headers) out.headers[name] = value;
    return out;
}

std::unique_ptr<Downloader> Service::downloader(const std::string& url) {
    return std::make_unique<Downloader>(url);
}

std::unique_ptr<Uploader> Service::uploader(const Requestable& request) {
    // Built once, here: the headers and token are fixed now, not when the upload starts, and
    // errors from configure come out without the NetworkError wrapping that perform() adds.
    URLRequest built = configure(request, server_, logger_.get());
    std::string data = built.httpBody.value_or(std::string());
    return std::make_unique<Uploader>(std::move(built), std::move(data));
}

}  // namespace wirehaul::Network
