#pragma once

#include <stdexcept>

// Thrown when a window resource (such as a window class) cannot be made.
class CResourceException : public std::runtime_error
{
public:
    CResourceException() : std::runtime_error("resource could not be created") {}
};

[[noreturn]] inline void AfxThrowResourceException()
{
    throw CResourceException();
}
