// Wildcard matching and the entry selection rules built on it.
#include "engine/core/mask.h"

namespace orvix {

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c < 0x100) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    return c;
  }
  // Latin Extended-A pairs capital and small letters; most runs put the capital on the even
  // code point, two runs on the odd one.
  if (c <= 0x17F) {
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    if (c == 0x130 || c == 0x138 || c == 0x149) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return (c & 1) ? c - 1 : c;
  }
  if (c >= 0x3AC && c <= 0x3CE) {  // Greek
    if (c == 0x3AC) return 0x386;
    if (c <= 0x3AF) return c - 0x25;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3CC) return 0x38C;
    if (c >= 0x3CD) return c - 0x3F;
    return c;
  }
  if (c >= 0x430 && c <= 0x52F) {  // Cyrillic
    if (c <= 0x44F) return c - 0x20;
    if (c <= 0x45F) return c - 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0)) return (c & 1) ? c - 1 : c;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
    if (c == 0x4CF) return 0x4C0;
    return c;
  }
  if (c >= 0x561 && c <= 0x586) return c - 0x30;  // Armenian
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return (c & 1) ? c - 1 : c;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // full-width Latin
  return c;
}

TFoldedName FoldName(std::string_view s) {
  TFoldedName out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    std::size_t len = 0;
    if (b0 < 0x80) {
      cp = b0;
      len = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      cp = b0 & 0x1F;
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      cp = b0 & 0x0F;
      len = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      cp = b0 & 0x07;
      len = 4;
    }
    bool valid = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                  (cp >= 0xD800 && cp <= 0xDFFF)))
      valid = false;
    if (!valid) {
      out.push_back(0xDC00 | b0);
      ++i;
      continue;
    }
    out.push_back(FoldCase(cp));
    i += len;
  }
  return out;
}

TInternalMask::TInternalMask(std::string_view mask) {
  items_.clear();
  TFoldedName folded = FoldName(mask);
  bool star = false;
  for (char32_t c : folded) {
    if (c == U'*') {
      star = true;
    } else if (c == U'?') {
      // A "?" right after a star adds nothing the star does not already allow: dropped.
      if (!star) items_.push_back({0, Kind::kAny, false});
    } else {
      items_.push_back({c, Kind::kLiteral, star});
      star = false;
    }
  }
  items_.push_back({0, Kind::kEnd, star});
  ends_with_dot_ = !folded.empty() && folded.back() == U'.';
}

bool TInternalMask::Matches(TFoldedName name) const {
  if (ends_with_dot_ && name.find(U'.') == TFoldedName::npos) name.push_back(U'.');
  return MatchItems(name);
}

// Greedy matching with one backtrack point: on a mismatch, the last star seen swallows one
// more character and matching resumes from the item after it. With only "*" and single
// character items this finds a match whenever one exists, in O(items * name) at worst.
bool TInternalMask::MatchItems(const TFoldedName& name) const {
  std::size_t item = 0, pos = 0;
  std::size_t star_item = SIZE_MAX, star_pos = 0;
  const std::size_t n = name.size();
  for (;;) {
    const Item& it = items_[item];
    if (it.after_star && star_item != item) {
      star_item = item;
      star_pos = pos;
    }
    bool ok = false;
    switch (it.kind) {
      case Kind::kEnd:
        if (pos == n) return true;
        break;
      case Kind::kAny:
        ok = pos < n;
        break;
      case Kind::kLiteral:
        ok = pos < n && name[pos] == it.ch;
        break;
    }
    if (ok) {
      ++item;
      ++pos;
      continue;
    }
    if (star_item == SIZE_MAX || star_pos >= n) return false;
    item = star_item;
    pos = ++star_pos;
  }
}

bool MatchMask(std::string_view name, std::string_view mask) {
  return TInternalMask(mask).Matches(name);
}

std::string_view FilePart(std::string_view name) {
  auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view DirPart(std::string_view name) {
  auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

namespace {

TFoldedName FoldedDirPart(const TFoldedName& name) {
  auto slash = name.rfind(U'/');
  return slash == TFoldedName::npos ? TFoldedName() : name.substr(0, slash + 1);
}

TFoldedName FoldedFilePart(const TFoldedName& name) {
  auto slash = name.rfind(U'/');
  return slash == TFoldedName::npos ? name : name.substr(slash + 1);
}

bool HasDot(const TFoldedName& s) {
  return s.find(U'.') != TFoldedName::npos;
}

}  // namespace

TEntrySelector::TEntrySelector(const std::vector<std::string>& file_spec,
                               const std::vector<std::string>& exclude_spec, bool recurse_dirs)
    : recurse_dirs_(recurse_dirs) {
  for (const auto& entry : file_spec) {
    if (entry.empty()) continue;
    Pattern pattern;
    pattern.text = FoldName(entry);
    pattern.dir = FoldedDirPart(pattern.text);
    pattern.mask = TInternalMask(entry);
    pattern.has_dot = entry.find('.') != std::string::npos;
    pattern.dotted = pattern.has_dot ? pattern.mask : TInternalMask(entry + ".");
    patterns_.push_back(std::move(pattern));
  }
  for (const auto& entry : exclude_spec)
    if (!entry.empty()) excludes_.emplace_back(entry);
}

bool TEntrySelector::Excluded(const TFoldedName& form) const {
  for (const auto& mask : excludes_)
    if (mask.Matches(form)) return true;
  return false;
}

// For each FileSpec entry: an exact (case-blind) equal selects at once. Otherwise pick the name
// form to match: without RecurseDirs the entry only counts when it names the same folder, and
// the whole name is matched; with RecurseDirs an entry with a folder matches the whole name and
// one without matches the file part. A failed match is retried once with "." appended to a
// form and an entry that have none, so "readme" as an entry still meets "readme." and "*.*"
// meets names without an extension. The retry always starts from the entry as given: whether
// "RE*" selects REPORT.TXT must not depend on which names were asked about before.
bool TEntrySelector::Select(std::string_view name) const {
  if (name.empty()) return false;
  const TFoldedName folded = FoldName(name);
  for (const auto& pattern : patterns_) {
    if (pattern.text == folded) return true;
    TFoldedName form;
    if (!recurse_dirs_) {
      if (pattern.dir != FoldedDirPart(folded)) continue;
      form = folded;
    } else {
      form = pattern.dir.empty() ? FoldedFilePart(folded) : folded;
    }
    bool matched = pattern.mask.Matches(form);
    if (!matched) {
      if (!HasDot(form)) form.push_back(U'.');
      matched = pattern.dotted.Matches(form);
    }
    if (matched) return !Excluded(form);
  }
  return false;
}

bool TEntrySelector::SelectSimple(std::string_view name) const {
  if (name.empty()) return false;
  const TFoldedName folded = FoldName(name);
  for (const auto& pattern : patterns_) {
    TFoldedName form = folded;
    if (pattern.has_dot && !HasDot(form)) form.push_back(U'.');
    if (pattern.mask.Matches(form)) return !Excluded(form);
  }
  return false;
}

bool SelectEntry(std::string_view name, const std::vector<std::string>& file_spec,
                 const std::vector<std::string>& exclude_spec, bool recurse_dirs) {
  return TEntrySelector(file_spec, exclude_spec, recurse_dirs).Select(name);
}

bool SelectEntrySimple(std::string_view name, const std::vector<std::string>& file_spec,
                       const std::vector<std::string>& exclude_spec) {
  return TEntrySelector(file_spec, exclude_spec, true).SelectSimple(name);
}

TExcludeMatcher::TExcludeMatcher(const std::vector<std::string>& exclude_spec,
                                 const StoredDirFn& stored_dir) {
  for (const auto& text : exclude_spec) {
    if (text.empty()) continue;
    Entry entry;
    std::string_view dir = DirPart(text);
    entry.has_dir = !dir.empty();
    if (entry.has_dir) {
      std::string stored;
      if (stored_dir) {
        stored = stored_dir(dir);
      } else {
        stored = std::string(dir);
        while (!stored.empty() && stored.front() == '/') stored.erase(0, 1);
      }
      entry.stored_dir = FoldName(stored);
    }
    entry.file_mask = TInternalMask(FilePart(text));
    entries_.push_back(std::move(entry));
  }
}

bool TExcludeMatcher::IsExcluded(std::string_view stored_name) const {
  const TFoldedName file = FoldName(FilePart(stored_name));
  TFoldedName dir;
  bool dir_folded = false;
  for (const auto& entry : entries_) {
    if (entry.has_dir) {
      if (!dir_folded) {
        dir = FoldName(DirPart(stored_name));
        dir_folded = true;
      }
      if (dir.compare(0, entry.stored_dir.size(), entry.stored_dir) != 0) continue;
    }
    if (entry.file_mask.Matches(file)) return true;
  }
  return false;
}

}  // namespace orvix
