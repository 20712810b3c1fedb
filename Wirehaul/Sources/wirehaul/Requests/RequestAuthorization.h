#pragma once

namespace wirehaul::Request {

// Which "Authorization" value the token source's token makes.
enum class Authorization { bearer, basic, none };

}  // namespace wirehaul::Request
