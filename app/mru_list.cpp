// The "MRU Items" key.
#include "app/mru_list.h"

#include <algorithm>

namespace orvix::app {
namespace {

using platform::HKEY_CURRENT_USER;
using platform::KeyPath;
using platform::RegTransaction;
using platform::RegType;
using platform::RegValue;

KeyPath MruPath() {
  return *platform::ParseKeyPath(kMruKey);
}

std::vector<std::string> ReadItems(RegTransaction& t) {
  std::vector<std::string> items;
  const KeyPath key = MruPath();
  for (int n = 1; n <= kMruMaxItems; ++n) {
    const auto value = t.ReadValue(key, std::to_string(n));
    if (!value) break;
    if (value->type != RegType::String || value->text.empty() || value->text[0] != '/') continue;
    if (std::find(items.begin(), items.end(), value->text) == items.end()) items.push_back(value->text);
  }
  return items;
}

}  // namespace

std::vector<std::string> MruList::Items() {
  std::vector<std::string> items;
  registry_.Read(HKEY_CURRENT_USER, [&](RegTransaction& t) { items = ReadItems(t); });
  return items;
}

bool MruList::Update(const std::function<void(std::vector<std::string>&)>& change) {
  return registry_.Write(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    std::vector<std::string> items = ReadItems(t);
    change(items);
    const KeyPath key = MruPath();
    if (!t.CreateKey(key) || !t.DeleteValues(key)) return false;
    for (size_t i = 0; i < items.size() && i < kMruMaxItems; ++i)
      if (!t.WriteValue(key, RegValue::String(std::to_string(i + 1), items[i]))) return false;
    return true;
  });
}

bool MruList::Add(std::string_view path, int max_items) {
  // Relative paths would change meaning with the working folder of whoever reads them.
  if (path.empty() || path[0] != '/') return false;
  return Update([&](std::vector<std::string>& items) {
    std::erase(items, path);
    items.insert(items.begin(), std::string(path));
    items.resize(std::min<size_t>(items.size(), std::clamp(max_items, 0, kMruMaxItems)));
  });
}

bool MruList::Remove(std::string_view path) {
  return Update([&](std::vector<std::string>& items) { std::erase(items, path); });
}

bool MruList::Trim(int max_items) {
  return Update([&](std::vector<std::string>& items) {
    items.resize(std::min<size_t>(items.size(), std::clamp(max_items, 0, kMruMaxItems)));
  });
}

bool MruList::RemoveMissing(const std::function<bool(const std::string&)>& exists) {
  // The file tests run before the transaction: it should not wait on slow disks.
  std::vector<std::string> gone;
  for (const std::string& item : Items())
    if (!exists(item)) gone.push_back(item);
  if (gone.empty()) return true;
  return Update([&](std::vector<std::string>& items) {
    std::erase_if(items, [&](const std::string& item) {
      return std::find(gone.begin(), gone.end(), item) != gone.end();
    });
  });
}

bool MruList::Clear() {
  return Update([](std::vector<std::string>& items) { items.clear(); });
}

}  // namespace orvix::app
