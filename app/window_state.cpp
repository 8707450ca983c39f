#include "app/window_state.h"

#include <algorithm>

#include "app/app_settings.h"

namespace orvix::app {

namespace {

using platform::HKEY_CURRENT_USER;
using platform::KeyPath;
using platform::RegTransaction;
using platform::RegValue;

KeyPath OrvixPath(std::string_view section) {
  return *platform::ParseKeyPath(std::string(kOrvixKey) + "\\" + std::string(section));
}

std::optional<int32_t> ReadInt(RegTransaction& t, const KeyPath& key, std::string_view name) {
  auto v = t.ReadValue(key, name);
  if (!v || v->type != platform::RegType::Integer) return std::nullopt;
  return v->integer;
}

std::string ColumnName(TColumnId id) {
  return std::string(ColumnInfo(id).sort_caption);
}

}  // namespace

std::optional<TWindowPlacement> LoadWindowPlacement(platform::Registry& registry) {
  std::optional<TWindowPlacement> result;
  registry.Read(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    const KeyPath key = OrvixPath(kFormSection);
    const auto left = ReadInt(t, key, "Left"), top = ReadInt(t, key, "Top");
    const auto width = ReadInt(t, key, "Width"), height = ReadInt(t, key, "Height");
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return;
    TWindowPlacement p;
    p.bounds = {*left, *top, *width, *height};
    p.maximized = ReadInt(t, key, "Maximized").value_or(0) == 1;
    p.explorer_shown = ReadInt(t, key, "miExplorer.Checked").value_or(1) != 0;
    const int explorer = ReadInt(t, key, "paExplorer.Width").value_or(p.explorer_width);
    if (explorer > 0 && explorer < 10000) p.explorer_width = explorer;
    result = p;
  });
  return result;
}

bool SaveWindowPlacement(platform::Registry& registry, const TWindowPlacement& p) {
  return registry.Write(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    const KeyPath key = OrvixPath(kFormSection);
    if (!t.CreateKey(key)) return false;
    for (const RegValue& v :
         {RegValue::Integer("Left", p.bounds.left), RegValue::Integer("Top", p.bounds.top),
          RegValue::Integer("Width", p.bounds.width), RegValue::Integer("Height", p.bounds.height),
          RegValue::Bool("Maximized", p.maximized), RegValue::Bool("miExplorer.Checked", p.explorer_shown),
          RegValue::Integer("paExplorer.Width", p.explorer_width)})
      if (!t.WriteValue(key, v)) return false;
    return true;
  });
}

TRect FitToScreen(const TWindowPlacement& placement, const TRect& screen) {
  if (placement.maximized) return screen;
  TRect r = placement.bounds;
  r.width = std::clamp(r.width, std::min(kMinWindowWidth, screen.width), std::max(screen.width, 1));
  r.height = std::clamp(r.height, std::min(kMinWindowHeight, screen.height), std::max(screen.height, 1));
  // Widened to 64 bits: stored coordinates come from a file a person can edit.
  const int64_t max_left = int64_t{screen.left} + screen.width - r.width;
  const int64_t max_top = int64_t{screen.top} + screen.height - r.height;
  r.left = static_cast<int>(std::clamp<int64_t>(r.left, screen.left, max_left));
  r.top = static_cast<int>(std::clamp<int64_t>(r.top, screen.top, max_top));
  return r;
}

std::vector<TColumnPlace> LoadColumnLayout(platform::Registry& registry) {
  std::vector<TColumnPlace> columns;
  registry.Read(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    const KeyPath key = OrvixPath(kColumnsSection);
    for (const TColumnInfo& info : kColumns) {
      const std::string name = ColumnName(info.id);
      const auto position = ReadInt(t, key, name + ".Position");
      const auto width = ReadInt(t, key, name + ".Width");
      if (!position || !width || *position < 0 || *position >= static_cast<int>(std::size(kColumns)) ||
          *width < kMinColumnWidth || *width > kMaxColumnWidth)
        continue;
      columns.push_back({info.id, *position, *width});
    }
  });
  return columns;
}

bool ColumnLayoutExists(platform::Registry& registry) {
  return registry.KeyExists(HKEY_CURRENT_USER, std::string(kOrvixKey) + "\\" + std::string(kColumnsSection));
}

bool SaveColumnLayout(platform::Registry& registry, const std::vector<TColumnPlace>& columns) {
  return registry.Write(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    const KeyPath key = OrvixPath(kColumnsSection);
    if (!t.CreateKey(key)) return false;
    for (const TColumnPlace& c : columns) {
      const std::string name = ColumnName(c.id);
      if (!t.WriteValue(key, RegValue::Integer(name + ".Position", c.position)) ||
          !t.WriteValue(key, RegValue::Integer(name + ".Width", c.width)))
        return false;
    }
    return true;
  });
}

std::vector<TColumnId> OrderColumns(const std::vector<TColumnId>& shown,
                                    const std::vector<TColumnPlace>& saved) {
  auto saved_position = [&](TColumnId id) {
    auto it = std::find_if(saved.begin(), saved.end(), [id](const TColumnPlace& c) { return c.id == id; });
    return it == saved.end() ? static_cast<int>(std::size(kColumns)) : it->position;
  };
  std::vector<TColumnId> order = shown;
  // Stable: columns with equal (or no) saved position keep their usual order.
  std::stable_sort(order.begin(), order.end(),
                   [&](TColumnId a, TColumnId b) { return saved_position(a) < saved_position(b); });
  return order;
}

std::vector<std::string> LoadHistory(platform::Registry& registry, std::string_view section, int max) {
  std::vector<std::string> items;
  registry.Read(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    const KeyPath key = OrvixPath(section);
    for (int i = 1; i <= max; ++i) {
      auto v = t.ReadValue(key, std::to_string(i));
      if (v && v->type == platform::RegType::String && !v->text.empty() &&
          std::find(items.begin(), items.end(), v->text) == items.end())
        items.push_back(v->text);
    }
  });
  return items;
}

bool SaveHistory(platform::Registry& registry, std::string_view section,
                 const std::vector<std::string>& items, int max) {
  return registry.Write(HKEY_CURRENT_USER, [&](RegTransaction& t) {
    const KeyPath key = OrvixPath(section);
    if (!t.CreateKey(key)) return false;
    for (int i = 0; i < max; ++i) {
      const std::string text = i < static_cast<int>(items.size()) ? items[i] : std::string();
      if (!t.WriteValue(key, RegValue::String(std::to_string(i + 1), text))) return false;
    }
    return true;
  });
}

void PushHistory(std::vector<std::string>& items, const std::string& text, int max) {
  if (text.empty()) return;
  std::erase(items, text);
  items.insert(items.begin(), text);
  if (static_cast<int>(items.size()) > max) items.resize(static_cast<size_t>(std::max(max, 0)));
}

}  // namespace orvix::app
