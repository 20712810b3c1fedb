#pragma once

#include <wirehaul/Protocols/NetworkInterceptor.h>
#include <wirehaul/Protocols/NetworkLoggerProtocol.h>
#include <wirehaul/Protocols/NetworkServiceProtocol.h>
#include <wirehaul/ServerConfig/ServerConfig.h>

#include <memory>
#include <vector>

namespace wirehaul::Network {

// Turns request values into HTTP calls: builds each request afresh, lets the
// interceptors adapt it and decide on retries (at most maxRetryCount), sends
// it, and accepts only statuses 200 to 226. Keeps no state between calls, so
// calls may overlap on any threads.
class Service : public NetworkServiceProtocol {
public:
    using NetworkError = wirehaul::NetworkError;
    using Downloader = Network::Downloader;
    using Uploader = Network::Uploader;

    static constexpr int maxRetryCount = 2;

    explicit Service(ServerConfig server, std::vector<std::shared_ptr<NetworkInterceptor>> interceptors = {},
                     std::shared_ptr<NetworkLoggerProtocol> logger = nullptr);

    using NetworkServiceProtocol::send;

    std::string data(const Requestable& request, bool printJSONResponse = false,
                     const base::CancellationToken& token = base::CancellationToken::none()) override;
    HTTP::StatusCode response(const Requestable& request, bool printJSONResponse = false,
                              const base::CancellationToken& token = base::CancellationToken::none()) override;
    HTTP::Response<std::string> send(const Requestable& request, bool printJSONResponse = false,
                                     const base::CancellationToken& token = base::CancellationToken::none()) override;
    std::unique_ptr<Downloader> downloader(const std::string& url) override;
    std::unique_ptr<Uploader> uploader(const Requestable& request) override;

    const ServerConfig& server() const { return server_; }

private:
    struct Answer {
        std::string data;
        URLResponse response;
    };
    Answer perform(const Requestable& request, bool printJSONResponse, const base::CancellationToken& token);

    ServerConfig server_;
    std::shared_ptr<NetworkLoggerProtocol> logger_;
    std::vector<std::shared_ptr<NetworkInterceptor>> interceptors_;
};

}  // namespace wirehaul::Network
