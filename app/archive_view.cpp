#include "app/archive_view.h"

#include "engine/formats/format_list.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "app/match_mask_set.h"
#include "engine/core/conversions.h"
#include "engine/core/entry_info.h"
#include "engine/core/mask.h"

namespace orvix::app {

namespace {

// Decodes one UTF-8 code point at s[i]; a stray byte stands for itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return b;
  }
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  i += extra + 1;
  return c;
}

int64_t DayNumber(const TDateTime& d) {
  return int64_t{d.year} * 512 + d.month * 32 + d.day;
}

}  // namespace

int CompareTextNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    char32_t x, y;
    if (ca < 0x80 && cb < 0x80) {  // the common case stays cheap
      x = (ca >= 'a' && ca <= 'z') ? ca - 32 : ca;
      y = (cb >= 'a' && cb <= 'z') ? cb - 32 : cb;
      ++i;
      ++j;
    } else {
      x = FoldCase(NextCodePoint(a, i));
      y = FoldCase(NextCodePoint(b, j));
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string FormatListDate(const TDateTime& d) {
  if (d.IsNull()) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u", static_cast<int>(d.year), d.month, d.day, d.hour,
                d.minute);
  return buf;
}

std::string FormatMegabytes(int64_t bytes) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

const TColumnInfo& ColumnInfo(TColumnId id) {
  return kColumns[static_cast<int>(id)];
}

// ---- Folder tree ----

void TFolderTree::Clear() {
  nodes_.clear();
  by_path_.clear();
}

void TFolderTree::Build(const std::string& archive_file_name, const std::vector<std::string>& folders) {
  Clear();
  nodes_.push_back({std::string(kShowAllFiles), {"", 1}, -1, {}});
  nodes_.push_back({archive_file_name + " (Root)", {"", 0}, 0, {}});
  nodes_[0].children.push_back(1);
  for (const std::string& folder : folders) {
    std::string_view rest = folder;
    std::string key;
    if (!rest.empty() && rest.front() == '/') {
      rest.remove_prefix(1);
      key = "/";
    }
    int parent = 1;
    size_t slash;
    while ((slash = rest.find('/')) != std::string_view::npos) {
      const std::string_view segment = rest.substr(0, slash);
      key += segment;
      auto [it, added] = by_path_.try_emplace(key, static_cast<int>(nodes_.size()));
      if (added) {
        nodes_.push_back({std::string(segment), {key, 0}, parent, {}});
        nodes_[parent].children.push_back(it->second);
      }
      parent = it->second;
      key += '/';
      rest.remove_prefix(slash + 1);
    }
  }
}

int TFolderTree::Find(const std::string& folder_path) const {
  auto it = by_path_.find(folder_path);
  return it == by_path_.end() ? -1 : it->second;
}

// ---- Columns ----

TArchiveView::TArchiveView() : type_name_(&TArchiveView::ExtensionTypeName) {
  GenerateColumns(AppSettings());
}

void TArchiveView::GenerateColumns(const AppSettings& settings) {
  columns_.clear();
  for (const TColumnInfo& c : kColumns) {
    if (!c.setting || settings.*c.setting) columns_.push_back(c.id);
  }
}

std::vector<std::pair<std::string_view, TColumnId>> TArchiveView::GenerateSortMenu() const {
  std::vector<std::pair<std::string_view, TColumnId>> menu;
  for (TColumnId id : columns_) menu.emplace_back(ColumnInfo(id).sort_caption, id);
  return menu;
}

void TArchiveView::SetTypeNameFunction(TypeNameFn fn) {
  type_name_ = fn ? std::move(fn) : TypeNameFn(&TArchiveView::ExtensionTypeName);
  type_names_.clear();
}

std::string TArchiveView::ExtensionTypeName(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  std::string ext = dot == std::string_view::npos ? std::string() : std::string(file_name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  return ext + " File";
}

// ---- Rows ----

void TArchiveView::SetFolderFilter(bool active, std::string folder) {
  folder_filter_ = active;
  folder_ = std::move(folder);
}

void TArchiveView::Clear() {
  rows_.clear();
  order_.clear();
  strings_.clear();
  string_index_.clear();
  seen_folders_.clear();
  seen_folder_set_.clear();
  reader_packed_ = reader_unpacked_ = 0;
}

uint32_t TArchiveView::Intern(const std::string& s) {
  auto [it, added] = string_index_.try_emplace(s, static_cast<uint32_t>(strings_.size()));
  if (added) strings_.push_back(s);
  return it->second;
}

void TArchiveView::AddEntry(const TEntryInfo& entry, int64_t offset) {
  const std::string_view dir = DirPart(entry.name);
  // Consecutive entries mostly share their folder: look it up only when it changes.
  if (!entry.name.empty() && (seen_folders_.empty() || seen_folders_.back() != dir)) {
    if (seen_folder_set_.try_emplace(std::string(dir), true).second) seen_folders_.emplace_back(dir);
  }
  if (folder_filter_ && dir != folder_) return;
  if (!interactive_) return;

  Row r;
  r.name = entry.name;
  r.file_pos = static_cast<uint32_t>(dir.size());
  r.date = entry.date;
  r.packed = entry.packed_size;
  r.unpacked = entry.unpacked_size;
  r.offset = offset;
  r.crc = entry.crc;
  r.attr = entry.external_attr;
  r.method = Intern(entry.method_name);
  r.volume = Intern(entry.volume_name);
  r.ratio = entry.ratio;
  r.host = static_cast<uint8_t>(entry.version_made_by >> 8);
  r.encrypted = entry.encrypted;
  r.selected = false;
  r.comment = entry.comment;
  order_.push_back(static_cast<int>(rows_.size()));
  rows_.push_back(std::move(r));

  // SETUP.EXE wins over INSTALL.EXE; among equals the first one found.
  if (dir.empty()) {
    std::string upper = entry.name;
    for (char& c : upper) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    if (upper == "SETUP.EXE" || upper == "INSTALL.EXE") {
      std::string current = install_program_;
      for (char& c : current) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
      if (install_program_.empty() || (current == "INSTALL.EXE" && upper == "SETUP.EXE")) {
        install_program_ = entry.name;
      }
    }
  }
}

void TArchiveView::EndUpdate() {
  ApplySort();
}

std::string TArchiveView::Caption(int row) const {
  const Row& r = At(row);
  return r.name.substr(r.file_pos);
}

std::string TArchiveView::FullName(int row) const {
  return At(row).name;
}

bool TArchiveView::Encrypted(int row) const {
  return At(row).encrypted;
}

std::string TArchiveView::FileTypeOf(const Row& r) const {
  const std::string_view file = std::string_view(r.name).substr(r.file_pos);
  const size_t dot = file.rfind('.');
  // The type name depends on the extension only; ask the shell once per extension.
  std::string key = dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
  auto it = type_names_.find(key);
  if (it == type_names_.end()) it = type_names_.emplace(key, type_name_(file)).first;
  return it->second;
}

std::string TArchiveView::CellText(int row, TColumnId column) const {
  const Row& r = At(row);
  switch (column) {
    case TColumnId::FileName:
      return r.name.substr(r.file_pos);
    case TColumnId::Date:
      return FormatListDate(r.date);
    case TColumnId::Packed:
      return std::to_string(AllFormats().Type(arc_type_).entry_packed_sizes ? r.packed : 0);
    case TColumnId::Unpacked:
      return std::to_string(r.unpacked);
    case TColumnId::Ratio:
      return std::to_string(r.ratio) + "%";
    case TColumnId::Method:
      return strings_[r.method];
    case TColumnId::Attr:
      return AttrString(AllFormats().Type(arc_type_), r.host, r.attr, '-') + " (" + std::to_string(r.attr) + ")";
    case TColumnId::Folder:
      return r.name.substr(0, r.file_pos);
    case TColumnId::FileType:
      return FileTypeOf(r);
    case TColumnId::CRC: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%08" PRIX32, r.crc);
      return buf;
    }
    case TColumnId::FileOffset:
      return std::to_string(r.offset);
    case TColumnId::Encrypted:
      return r.encrypted ? "Yes" : "No";
    case TColumnId::VolumeID:
      return strings_[r.volume];
    case TColumnId::FileComment:
      return r.comment;
  }
  return {};
}

TItemData TArchiveView::ItemData(int row) const {
  return {CellText(row, TColumnId::Date), CellText(row, TColumnId::Packed),
          CellText(row, TColumnId::Unpacked), CellText(row, TColumnId::Ratio),
          CellText(row, TColumnId::Folder)};
}

// ---- Sorting ----

int TArchiveView::Compare(const Row& a, const Row& b) const {
  auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (sort_.column) {
    case TColumnId::FileName:
      return CompareTextNoCase(std::string_view(a.name).substr(a.file_pos),
                               std::string_view(b.name).substr(b.file_pos));
    case TColumnId::Date:
      return three_way(a.date, b.date);
    case TColumnId::Packed:
      return three_way(a.packed, b.packed);
    case TColumnId::Unpacked:
      return three_way(a.unpacked, b.unpacked);
    case TColumnId::Ratio:
      return three_way(a.ratio, b.ratio);
    case TColumnId::Method:
      return CompareTextNoCase(strings_[a.method], strings_[b.method]);
    case TColumnId::Attr:
      return CompareTextNoCase(AttrString(AllFormats().Type(arc_type_), a.host, a.attr, '-'),
                               AttrString(AllFormats().Type(arc_type_), b.host, b.attr, '-'));
    case TColumnId::Folder:
      return CompareTextNoCase(std::string_view(a.name).substr(0, a.file_pos),
                               std::string_view(b.name).substr(0, b.file_pos));
    case TColumnId::FileType:
      return CompareTextNoCase(FileTypeOf(a), FileTypeOf(b));
    case TColumnId::CRC:
      return three_way(a.crc, b.crc);
    case TColumnId::FileOffset:
      return three_way(a.offset, b.offset);
    case TColumnId::Encrypted:
      return three_way(a.encrypted, b.encrypted);
    case TColumnId::VolumeID:
      return CompareTextNoCase(strings_[a.volume], strings_[b.volume]);
    case TColumnId::FileComment:
      return CompareTextNoCase(a.comment, b.comment);
  }
  return 0;
}

void TArchiveView::ApplySort() {
  // Ties keep the archive's order in both directions.
  std::stable_sort(order_.begin(), order_.end(), [this](int x, int y) {
    const int c = Compare(rows_[x], rows_[y]);
    return sort_.ascending ? c < 0 : c > 0;
  });
}

void TArchiveView::SortByHeader(TColumnId column) {
  if (sort_.column == column) {
    sort_.ascending = !sort_.ascending;
  } else {
    sort_ = {column, true};
  }
  ApplySort();
}

void TArchiveView::SortByMenu(TColumnId column) {
  if (sort_.column != column) sort_ = {column, true};
  ApplySort();
}

void TArchiveView::ResetSort() {
  sort_ = {};
  ApplySort();
}

// ---- Selection ----

bool TArchiveView::Selected(int row) const {
  return At(row).selected;
}
void TArchiveView::SetSelected(int row, bool selected) {
  At(row).selected = selected;
}

void TArchiveView::SelectAll(bool selected) {
  for (Row& r : rows_) r.selected = selected;
}

void TArchiveView::InvertSelection() {
  for (Row& r : rows_) r.selected = !r.selected;
}

void TArchiveView::SelectGroup(const std::string& mask, bool selected) {
  for (Row& r : rows_) {
    if (MatchMaskSet(std::string_view(r.name).substr(r.file_pos), mask)) r.selected = selected;
  }
}

int TArchiveView::SelectedCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; }));
}

int TArchiveView::FirstSelected() const {
  for (int i = 0; i < RowCount(); ++i) {
    if (At(i).selected) return i;
  }
  return -1;
}

// ---- Find ----

int TArchiveView::FindFile(int start, const TFindCriteria& c) {
  start = std::max(start, 0);
  for (int i = 0; i < std::min(start, RowCount()); ++i) At(i).selected = false;
  int64_t lo = DayNumber(c.date_from), hi = DayNumber(c.date_to);
  if (lo > hi) std::swap(lo, hi);
  int found = -1;
  for (int i = start; i < RowCount(); ++i) {
    Row& r = At(i);
    r.selected = false;
    if (found >= 0) continue;
    if (!MatchMaskSet(std::string_view(r.name).substr(r.file_pos), c.mask)) continue;
    if (!c.any_date) {
      if (r.date.IsNull()) continue;  // an unknown date is in no range
      const int64_t day = DayNumber(r.date);
      if (day < lo || day > hi) continue;
    }
    if (!c.any_size) {
      const bool ok = c.size_compare == 0   ? r.unpacked >= c.size_bytes
                      : c.size_compare == 1 ? r.unpacked <= c.size_bytes
                                            : r.unpacked == c.size_bytes;
      if (!ok) continue;
    }
    r.selected = true;
    found = i;
  }
  return found;
}

// ---- Totals ----

void TArchiveView::SetReaderTotals(int64_t packed, int64_t unpacked) {
  reader_packed_ = packed;
  reader_unpacked_ = unpacked;
}

TTotals TArchiveView::Totals(int mode, int64_t archive_size) {
  TTotals t;
  if (mode == 1 && SelectedCount() == 0) mode = 0;
  // Formats without per-entry packed sizes (cabinets) count the archive's size as packed.
  const bool cab = !AllFormats().Type(arc_type_).entry_packed_sizes;
  if (mode == 0) {
    t = {RowCount(), cab ? archive_size : reader_packed_, reader_unpacked_};
  } else {
    for (const Row& r : rows_) {
      if (mode == 1 && !r.selected) continue;
      ++t.count;
      if (!cab) t.packed = AddToTotal(t.packed, r.packed);
      t.unpacked = AddToTotal(t.unpacked, r.unpacked);
    }
    if (mode == 2) {
      t.count = RowCount();
      reader_packed_ = t.packed;
      reader_unpacked_ = t.unpacked;
    }
  }
  return t;
}

}  // namespace orvix::app
