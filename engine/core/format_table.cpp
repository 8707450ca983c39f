#include "engine/core/format_table.h"

#include <algorithm>

namespace orvix {
namespace {

template <class Probe>
void SortByRank(std::vector<const Probe*>& probes) {
  std::stable_sort(probes.begin(), probes.end(), [](const Probe* a, const Probe* b) { return a->rank < b->rank; });
}

// Whether name ends in ending, letter case aside (endings are written lowercase), with something
// before it in the name's last part: ".zip" alone is a hidden file's name, not an ending.
bool EndsWithFolded(std::string_view name, std::string_view ending) {
  if (ending.size() >= name.size() || name[name.size() - ending.size() - 1] == '/') return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// The longest of the space-separated endings that name ends in; 0 when none.
std::size_t LongestEnding(std::string_view name, std::string_view endings) {
  std::size_t longest = 0;
  while (!endings.empty()) {
    const std::size_t space = endings.find(' ');
    const std::string_view ending = endings.substr(0, space);
    if (!ending.empty() && ending.size() > longest && EndsWithFolded(name, ending)) longest = ending.size();
    endings = space == std::string_view::npos ? std::string_view{} : endings.substr(space + 1);
  }
  return longest;
}

}  // namespace

TFormatTable::TFormatTable(std::vector<const TFormatRow*> rows) : rows_(std::move(rows)) {
  for (const TFormatRow* row : rows_) {
    for (const TArcTypeRow& t : row->types) {
      family_[t.type] = row;
      type_[t.type] = &t;
    }
    static constexpr TDetectionProbes kNoProbes{};
    const TDetectionProbes& d = row->detection ? *row->detection : kNoProbes;
    for (const TSignatureRow& s : d.signatures) signatures_.push_back(&s);
    for (const TStubProbe& s : d.stubs) stub_probes_.push_back(&s);
    for (const TContentProbe& c : d.content) content_probes_.push_back(&c);
    for (const TScanMatcher& m : d.scan) scan_[m.first_byte].push_back(&m);
    if (d.leading_zero) leading_zero_probes_.push_back(d.leading_zero);
    if (d.marker) markers_.push_back(*d.marker);
    if (d.image_end_skip) image_end_skips_.push_back(d.image_end_skip);
  }
  SortByRank(signatures_);
  SortByRank(stub_probes_);
  SortByRank(content_probes_);
}

const TArcTypeRow& TFormatTable::Type(TArcType type) const {
  static constexpr TArcTypeRow kNone{};
  return type_[type] ? *type_[type] : kNone;
}

TArcTypeSet TFormatTable::TypesWith(TArcTypeUse use) const {
  TArcTypeSet set;
  for (const TArcTypeRow* t : type_) {
    if (t && t->Uses(use)) set.Add(t->type);
  }
  return set;
}

std::optional<TNewArchiveKind> TFormatTable::NewArchiveKind(std::string_view file_name) const {
  std::optional<TNewArchiveKind> kind;
  std::size_t best = 0;
  for (const TArcTypeRow* t : type_) {
    if (!t || !t->Uses(kUseWrite) || !family_[t->type]->make_writer) continue;
    for (const bool gzipped : {false, true}) {
      const std::size_t length = LongestEnding(file_name, gzipped ? t->gzipped_names : t->new_names);
      if (length > best) {
        best = length;
        kind = TNewArchiveKind{t->type, gzipped};
      }
    }
  }
  return kind;
}

std::string TFormatTable::MethodName(TArcType type, int method, const MethodNameFacts& facts) const {
  const TFormatRow* family = Family(type);
  if (!family || !family->method_name) return "Unsupported";
  return family->method_name(type, method, facts);
}

}  // namespace orvix
