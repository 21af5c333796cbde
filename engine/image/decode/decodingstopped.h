#pragma once

#include <exception>

namespace pantilo {

// Raised when decoding gave up because the work in hand was asked to stop now (see
// requestStopNow): the run ends as stopped instead of reporting a broken picture.
class DecodingStopped : public std::exception {
public:
    const char* what() const noexcept override { return "decoding stopped"; }
};

// Raises DecodingStopped when a stop was requested, otherwise invalid picture (481): a
// decoder that gave up because of the request looks like one that met bad data.
[[noreturn]] void raiseDecodingFailure();

} // namespace pantilo
