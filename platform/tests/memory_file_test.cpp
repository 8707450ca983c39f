#include "platform/memory_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace orvix::platform {
namespace {

// Opened by its path, the file reads as what was last assigned, also after a shorter assignment.
TEST(MemoryFile, OpensByPathWithTheLastContents) {
  MemoryFile memory;
  ASSERT_FALSE(memory.Path().empty());
  for (const char* text_in : {"a longer first text", "short"}) {
    const std::string text = text_in;
    ASSERT_TRUE(memory.Assign({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    File file = File::OpenRead(memory.Path());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), static_cast<int64_t>(text.size()));
    std::vector<char> read(64);
    ASSERT_EQ(file.ReadAt(0, read.data(), read.size()), static_cast<int64_t>(text.size()));
    EXPECT_EQ(std::string(read.data(), text.size()), text);
  }
}

}  // namespace
}  // namespace orvix::platform
