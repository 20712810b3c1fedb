#pragma once

#include <base/CancellationToken.h>
#include <wirehaul/HTTP/Response.h>
#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/Requests/Requestable.h>
#include <wirehaul/Service/Downloader.h>
#include <wirehaul/Service/NetworkError.h>
#include <wirehaul/Service/Uploader.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <type_traits>
#include <string>

namespace wirehaul {

// What callers (and test doubles) need of an HTTP service. Every call blocks,
// is safe from any thread, and throws NetworkError, base::CancellationError or an
// interceptor's own error.
class NetworkServiceProtocol {
public:
    virtual ~NetworkServiceProtocol() = default;

    // The answer body decoded as T with nlohmann::json (T's from_json); a body
    // that does not parse or decode, an empty one included, is decodingError.
    template <typename T>
    T request(const Requestable& request, bool printJSONResponse = false,
              const base::CancellationToken& token = base::CancellationToken::none()) {
        return decode<T>(data(request, printJSONResponse, token));
    }

    // The raw answer body.
    virtual std::string data(const Requestable& request, bool printJSONResponse = false,
                             const base::CancellationToken& token = base::CancellationToken::none()) = 0;
    // The status of the accepted answer (unknown for a code outside the table).
    virtual HTTP::StatusCode response(const Requestable& request, bool printJSONResponse = false,
                                      const base::CancellationToken& token = base::CancellationToken::none()) = 0;
    virtual std::unique_ptr<Network::Downloader> downloader(const std::string& url) = 0;
    // Throws the build error as it is.
    virtual std::unique_ptr<Network::Uploader> uploader(const Requestable& request) = 0;

    // Body, status and headers of the accepted answer, the body decoded as T.
    template <typename T>
    HTTP::Response<T> send(const Requestable& request, bool printJSONResponse = false,
                           const base::CancellationToken& token = base::CancellationToken::none()) {
        HTTP::Response<std::string> raw = send(request, printJSONResponse, token);
        return HTTP::Response<T>{decode<T>(raw.body), raw.statusCode, std::move(raw.headers)};
    }
    // The same with the raw body.
    virtual HTTP::Response<std::string> send(const Requestable& request, bool printJSONResponse = false,
                                             const base::CancellationToken& token = base::CancellationToken::none()) = 0;

    // Parses and decodes an answer body; a std::optional<U> gives nothing for
    // a JSON null. Failures are decodingError.
    template <typename T>
    static T decode(const std::string& body) {
        try {
            return fromJSON<T>(nlohmann::json::parse(body));
        } catch (...) {
            throw NetworkError::decodingError(std::current_exception());
        }
    }

private:
    template <typename T>
    struct IsOptional : std::false_type {};
    template <typename U>
    struct IsOptional<std::optional<U>> : std::true_type {};

    template <typename T>
    static T fromJSON(const nlohmann::json& json) {
        if constexpr (IsOptional<T>::value) {
            if (json.is_null()) return std::nullopt;
            return json.get<typename T::value_type>();
        } else {
            return json.get<T>();
        }
    }
};

}  // namespace wirehaul
