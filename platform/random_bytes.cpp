#include "platform/random_bytes.h"

#include <sys/random.h>
#include <sys/types.h>
#include <cerrno>

namespace orvix::platform {

bool FillRandomBytes(void* data, std::size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  while (size != 0) {
    ssize_t n = ::getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace orvix::platform
