#include "app/match_mask_set.h"

#include <vector>

#include "engine/core/mask.h"

namespace orvix::app {

namespace {

// One mask item. Every item but the star consumes exactly one character, which is what lets
// the matcher below backtrack only to the last star (linear per star, never exponential).
struct Item {
  enum Kind : uint8_t { kStar, kAny, kLiteral, kSet, kNever } kind;
  char32_t literal = 0;
  bool negate = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;

  bool Matches(char32_t c) const {
    switch (kind) {
      case kAny:
        return true;
      case kLiteral:
        return c == literal;
      case kSet: {
        bool in = false;
        for (const auto& [lo, hi] : ranges) in = in || (lo <= c && c <= hi);
        return in != negate;
      }
      default:
        return false;
    }
  }
};

// Reads one possibly escaped character of a set at mask[i], moving i past it.
char32_t SetChar(const TFoldedName& mask, size_t& i) {
  if (mask[i] == U'\\' && i + 1 < mask.size()) ++i;
  return mask[i++];
}

std::vector<Item> Compile(const TFoldedName& mask) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < mask.size()) {
    const char32_t k = mask[i];
    if (k == U'*') {
      if (items.empty() || items.back().kind != Item::kStar) items.push_back({Item::kStar});
      ++i;
    } else if (k == U'?') {
      items.push_back({Item::kAny});
      ++i;
    } else if (k == U'[') {
      ++i;
      // "[]", "[[" and a "[" at the end form a set that never matches; it takes the rest.
      if (i >= mask.size() || mask[i] == U']' || mask[i] == U'[') {
        items.push_back({Item::kNever});
        return items;
      }
      Item set{Item::kSet};
      if (mask[i] == U'^') {
        set.negate = true;
        ++i;
      }
      bool first = true;
      while (i < mask.size() && (first || mask[i] != U']')) {
        first = false;
        const char32_t lo = SetChar(mask, i);
        char32_t hi = lo;
        if (i + 1 < mask.size() && mask[i] == U'-' && mask[i + 1] != U']') {
          ++i;
          hi = SetChar(mask, i);
        }
        set.ranges.emplace_back(lo, hi);
      }
      if (i >= mask.size()) {  // never closed
        items.push_back({Item::kNever});
        return items;
      }
      ++i;  // the "]"
      items.push_back(std::move(set));
    } else {
      if (k == U'\\' && i + 1 < mask.size()) ++i;
      items.push_back({Item::kLiteral, mask[i]});
      ++i;
    }
  }
  return items;
}

}  // namespace

bool MatchMaskSet(std::string_view text, std::string_view mask) {
  const TFoldedName name = FoldName(text);
  const std::vector<Item> items = Compile(FoldName(mask));
  size_t t = 0, m = 0;
  size_t star_m = SIZE_MAX, star_t = 0;
  while (t < name.size()) {
    if (m < items.size() && items[m].kind == Item::kStar) {
      star_m = ++m;
      star_t = t;
    } else if (m < items.size() && items[m].Matches(name[t])) {
      ++m;
      ++t;
    } else if (star_m != SIZE_MAX) {
      m = star_m;  // let the last star take one more character
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (m < items.size() && items[m].kind == Item::kStar) ++m;
  return m == items.size();
}

}  // namespace orvix::app
