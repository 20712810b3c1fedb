/*
 * Sends a prepared request with its body and returns the answer's body, reporting progress on the
 * way. start() works on a copy, so request_ and data_ stay as they were given. It makes a single
 * attempt; transport failures and refused statuses both surface as NetworkError.
 */
#include <wirehaul/Service/Uploader.h>

#include <wirehaul/HTTP/CurlTransfer.h>
#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/Service/NetworkError.h>
#include <wirehaul/Service/LinkedCancellation.h>

namespace wirehaul::Network {

Uploader::Uploader(URLRequest request, std::string data) : request_(std::move(request)), data_(std::move(data)) {}

std::string Uploader::start(const ProgressHandler& progress, const base::CancellationToken& token) {
    // cancellation_ is never reset here, so after cancel() a later start() throws at the check
    // below, before the body is copied.
    LinkedCancellation cancellation(token, cancellation_);
    cancellation.token().throwIfCancelled();

    URLRequest sent = request_;
    sent.httpBody = data_;
    // A large upload takes the time its bytes need; the idle time-out still holds.
    sent.deadlineInterval = 0;

    CurlTransfer::Options options;
    options.uploadProgress = [this, &progress](float value) {
        // Atomic, so another thread can read progress() while start() blocks.
        progress_.store(value);
        if (progress) progress(value);
    };

    CurlTransfer::Result result;
    try {
        result = CurlTransfer::perform(sent, options, cancellation.token());
    } catch (const URLError& error) {
        throw NetworkError::networkError(error);
    }
    // An error status is a failure, not a result.
    if (!HTTP::isAccepted(result.response.statusCode))
        throw NetworkError::badServerResponse(HTTP::statusCodeOrUnknown(result.response.statusCode),
                                              std::move(result.body));
    // The explicit move is needed: a member of a local object is not moved implicitly on return.
    return std::move(result.body);
}

}  // namespace wirehaul::Network
