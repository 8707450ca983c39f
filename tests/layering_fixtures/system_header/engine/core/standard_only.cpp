// Allowed: C and C++ standard headers, even those named like POSIX ones.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <regex>
