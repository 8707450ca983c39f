// Random bytes from the operating system's random source, for salts and encryption headers.
#pragma once

#include <cstddef>

namespace orvix::platform {

// Fills size bytes from the kernel's random source (getrandom; it waits only until the pool is
// first initialised at boot), looping over short reads and EINTR. False with errno set when
// the source fails.
bool FillRandomBytes(void* data, std::size_t size);

}  // namespace orvix::platform
