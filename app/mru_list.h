// The recent-archive list shared by the main program and the tray program: the key
// "\Software\Orvix\MRU Items" of the user hive, string values "1".."N" holding absolute paths,
// "1" the newest.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace orvix::app {

inline constexpr std::string_view kMruKey = "\\Software\\Orvix\\MRU Items";
inline constexpr int kMruMaxItems = 10;

class MruList {
 public:
  explicit MruList(platform::Registry& registry) : registry_(registry) {}

  // Newest first. Values are read "1", "2", ... up to the first number missing; a value that
  // is not a string holding an absolute path is passed over.
  std::vector<std::string> Items();

  // Each change reads and rewrites the list in one transaction, so two programs changing it
  // at once do not undo each other. max_items is the list size setting (0 to 10).
  bool Add(std::string_view path, int max_items);  // to the front; a duplicate moves up
  bool Remove(std::string_view path);
  bool Trim(int max_items);
  // Drops the entries for which exists() is false (the "ClearMRU" setting).
  bool RemoveMissing(const std::function<bool(const std::string&)>& exists);
  bool Clear();

 private:
  bool Update(const std::function<void(std::vector<std::string>&)>& change);

  platform::Registry& registry_;
};

}  // namespace orvix::app
