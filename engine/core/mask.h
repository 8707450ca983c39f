// Wildcard masks ("*" any run, "?" one character) and the rules that select archive entries and
// exclude disk files with them. Names use "/" as their one separator; matching ignores case and
// works on code points, so "?" stands for one character whatever its UTF-8 length.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvix {

// Folds a code point to its upper-case form for comparison (Latin, Greek, Cyrillic, Armenian
// and full-width Latin; anything else compares as it is).
char32_t FoldCase(char32_t c);

// A name decoded to folded code points. Bytes that are not valid UTF-8 become U+DC80..U+DCFF,
// so such names still match byte for byte.
using TFoldedName = std::u32string;
TFoldedName FoldName(std::string_view utf8);

// A compiled mask: a run of items, each a literal (folded) or any-one-character, each possibly
// preceded by a star, closed by an end item that must meet the end of the name.
class TInternalMask {
 public:
  TInternalMask() = default;
  explicit TInternalMask(std::string_view mask);

  bool Matches(std::string_view name) const { return Matches(FoldName(name)); }
  bool Matches(TFoldedName name) const;
  // The mask text ended with "." ("*." selects names without an extension).
  bool EndsWithDot() const { return ends_with_dot_; }

 private:
  enum class Kind : uint8_t { kLiteral, kAny, kEnd };
  struct Item {
    char32_t ch;
    Kind kind;
    bool after_star;
  };
  bool MatchItems(const TFoldedName& name) const;

  std::vector<Item> items_{{0, Kind::kEnd, false}};
  bool ends_with_dot_ = false;
};

bool MatchMask(std::string_view name, std::string_view mask);

// Which archive entries a reader or extractor handles, compiled once per run from the
// component's FileSpec, ExcludeSpec and RecurseDirs. The lists are copied; the caller's lists
// never change.
class TEntrySelector {
 public:
  TEntrySelector(const std::vector<std::string>& file_spec, const std::vector<std::string>& exclude_spec,
                 bool recurse_dirs);

  // The rule of directory walks (central directory and most formats).
  bool Select(std::string_view name) const;
  // The rule of ZIP local-header walks.
  bool SelectSimple(std::string_view name) const;

 private:
  struct Pattern {
    TFoldedName text;      // the entry as given, folded
    TFoldedName dir;       // its folder part with the trailing "/", empty when none
    TInternalMask mask;    // the entry as given
    TInternalMask dotted;  // the entry with "." appended when it has none
    bool has_dot;
  };
  bool Excluded(const TFoldedName& form) const;

  std::vector<Pattern> patterns_;
  std::vector<TInternalMask> excludes_;
  bool recurse_dirs_;
};

bool SelectEntry(std::string_view name, const std::vector<std::string>& file_spec,
                 const std::vector<std::string>& exclude_spec, bool recurse_dirs);
bool SelectEntrySimple(std::string_view name, const std::vector<std::string>& file_spec,
                       const std::vector<std::string>& exclude_spec);

// The writers' rule over ExcludeSpec. An entry with a folder part excludes only below that
// folder, taken in its stored form (the writer's StoredDirNames rule gives it); an entry
// without one matches the file part of any stored name.
class TExcludeMatcher {
 public:
  // Turns an exclude entry's folder part (ending in "/") into the stored form the writer
  // would give it. Without one, a leading "/" is dropped, as stored names never start with it.
  using StoredDirFn = std::function<std::string(std::string_view dir)>;

  explicit TExcludeMatcher(const std::vector<std::string>& exclude_spec, const StoredDirFn& stored_dir = {});
  bool IsExcluded(std::string_view stored_name) const;
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    bool has_dir;
    TFoldedName stored_dir;
    TInternalMask file_mask;
  };
  std::vector<Entry> entries_;
};

// The part of a "/"-separated name after its last "/", and the part up to and including it.
std::string_view FilePart(std::string_view name);
std::string_view DirPart(std::string_view name);

}  // namespace orvix
