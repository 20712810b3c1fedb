#pragma once

namespace wirehaul::Request {

// How parameters travel: in the query, as a JSON body, as a form body, or the
// multipart body.
enum class Encoding { query, json, body, multipart };

}  // namespace wirehaul::Request
