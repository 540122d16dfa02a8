#pragma once

#include <stdexcept>
#include <string>

namespace vantel {

// Root of every exception the components raise; the application shows its message and goes on.
class EVanException : public std::runtime_error {
public:
    explicit EVanException(const std::string& message) : std::runtime_error(message) {}
};

// An allocation the text store or the editor could not make.
class EOutOfMemory : public EVanException {
public:
    EOutOfMemory() : EVanException("Out of memory") {}
    explicit EOutOfMemory(const std::string& message) : EVanException(message) {}
};

} // namespace vantel
