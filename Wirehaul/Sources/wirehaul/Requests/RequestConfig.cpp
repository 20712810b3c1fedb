/*
 * Turns a request description and server settings into the URLRequest that is sent. configure()
 * encodes the bodies, makeURLRequest() fills in the URL, headers and body, and the logger then
 * sees the result. Query items always go into the URL; the encoding decides whether the parameters
 * join them there or form the body.
 */
#include <wirehaul/Requests/RequestConfig.h>

#include <wirehaul/Extensions/PercentEncoding.h>
#include <wirehaul/HTTP/Field.h>
#include <wirehaul/Protocols/NetworkLoggerProtocol.h>
#include <wirehaul/Requests/EncodingError.h>

namespace wirehaul {

namespace {

// Appends to the query already in request.url, so it can run twice on one request: query
// {"page":2} and then parameters {"q":"a"} end in "page=2&q=a". A Content-Type that is already set
// is kept.
void queryEncode(URLRequest& request, const Parameters& parameters) {
    if (request.url.empty()) throw EncodingError::missingURL();
    auto url = URL::parse(request.url);
    if (!url) throw EncodingError::malformedURLComponents();
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [key, value] : parameters.items()) items.emplace_back(key, parameterText(value));
    request.url = url->appendingQueryItems(items).absoluteString();
    if (!request.value(Field::contentType)) request.setValue(Field::urlEncoded, Field::contentType);
}

void formEncode(URLRequest& request, const Parameters& parameters) {
    std::string body;
    for (const auto& [key, value] : parameters.items()) {
        // The body is non-empty after the first pair, as '=' is always written, so {"a":1,"b":"x"}
        // gives "a=1&b=x".
        if (!body.empty()) body += '&';
        body += percentEncode(key, AllowedCharacters::formField);
        body += '=';
        body += percentEncode(parameterText(value), AllowedCharacters::formField);
    }
    request.httpBody = std::move(body);
    if (!request.value(Field::contentType)) request.setValue(Field::urlEncoded, Field::contentType);
}

bool isEmpty(const Parameters& parameters) {
    return parameters.is_null() || parameters.empty();
}

}  // namespace

// Strings are taken without JSON quotes; anything else is its JSON text, such as 5, true or [1,2].
std::string parameterText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

URLRequest makeURLRequest(const Request::Config& config) {
    URLRequest request;
    request.url = config.url().absoluteString();
    request.timeoutInterval = config.timeoutInterval();
    request.deadlineInterval = config.request.deadlineInterval();
    request.maxBodySize = config.request.maxResponseSize();
    request.httpMethod = HTTP::rawValue(config.httpMethod());
    // Replaces the whole header set, so it must come before the encoding steps, which check or
    // override single fields.
    request.allHTTPHeaderFields = config.header();

    const Parameters query = config.query();
    if (!isEmpty(query)) queryEncode(request, query);

    const Parameters parameters = config.parameters();
    switch (config.encoding()) {
    case Request::Encoding::query:
        if (!isEmpty(parameters)) queryEncode(request, parameters);
        break;
    case Request::Encoding::json:
        // A body encoded beforehand wins over the parameters. With neither, the break leaves
        // Content-Type and Accept untouched.
        if (config.encodedBody) {
            request.httpBody = *config.encodedBody;
        } else if (isEmpty(parameters)) {
            break;
        } else {
            if (!parameters.is_object()) throw nlohmann::json::type_error::create(302, "parameters must be an object", nullptr);
            request.httpBody = parameters.dump();
        }
        // Overrides any earlier value, including the form type that queryEncode() may have set.
        request.setValue(Field::json, Field::contentType);
        request.setValue(Field::json, Field::accept);
        break;
    case Request::Encoding::body:
        if (!isEmpty(parameters)) formEncode(request, parameters);
        break;
    case Request::Encoding::multipart:
        if (config.multipartData) {
            // Must replace an existing Content-Type, because this one names the boundary used
            // inside the body.
            request.setValue(config.multipartData->second, Field::contentType);
            request.httpBody = config.multipartData->first;
        }
        break;
    }
    return request;
}

// Both bodies are encoded whatever the encoding is; makeURLRequest() uses the one that fits and
// ignores the other. The logger may be null. It sees the request as built here, so later changes
// to the returned copy are not in its output.
URLRequest configure(const Requestable& request, const ServerConfig& server, NetworkLoggerProtocol* logger) {
    std::optional<std::string> encodedBody;
    if (auto body = request.body()) encodedBody = body->dump();
    std::optional<std::pair<std::string, std::string>> multipart;
    if (auto form = request.multipartBody()) multipart.emplace(form->encode(), form->contentType());
    Request::Config config{request, server, std::move(encodedBody), std::move(multipart)};
    URLRequest built = makeURLRequest(config);
    if (logger) logger->logRequest(built);
    return built;
}

}  // namespace wirehaul
