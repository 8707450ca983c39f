#include "engine/codecs/lzh_huffman.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <queue>

namespace orvix::codecs {

bool LzhTable::Build(std::span<const uint8_t> lengths) {
  std::array<uint32_t, kLzhMaxCodeLength + 1> count{};
  for (uint8_t len : lengths) {
    if (len > kLzhMaxCodeLength) return false;
    ++count[len];
  }
  int64_t left = 1;
  for (unsigned len = 1; len <= kLzhMaxCodeLength; ++len) {
    left = left * 2 - count[len];
    if (left < 0) return false;
  }
  std::array<uint32_t, kLzhMaxCodeLength + 2> next{};
  uint32_t code = 0;
  count[0] = 0;
  for (unsigned len = 1; len <= kLzhMaxCodeLength; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }

  const uint32_t root_size = 1u << root_bits_;
  const unsigned sub_bits = 16 - root_bits_;
  entries_.assign(root_size, kHole);
  for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
    const unsigned len = lengths[sym];
    if (len == 0) continue;
    const uint32_t c = next[len]++;
    const uint32_t entry = static_cast<uint32_t>(sym) | len << 16;
    if (len <= root_bits_) {
      const uint32_t first = c << (root_bits_ - len);
      std::fill_n(entries_.begin() + first, 1u << (root_bits_ - len), entry);
      continue;
    }
    const uint32_t prefix = c >> (len - root_bits_);
    if (!(entries_[prefix] & kSecondLevel)) {
      const auto offset = static_cast<uint32_t>(entries_.size());
      entries_.resize(entries_.size() + (std::size_t{1} << sub_bits), kHole);
      entries_[prefix] = kSecondLevel | offset;
    }
    const uint32_t base = entries_[prefix] & 0xFFFF;
    const uint32_t low = c & ((1u << (len - root_bits_)) - 1);
    std::fill_n(entries_.begin() + base + (low << (16 - len)), 1u << (16 - len), entry);
  }
  return true;
}

void LzhTable::BuildSingle(uint16_t symbol) {
  entries_.assign(std::size_t{1} << root_bits_, symbol);
}

void LzhCodeLengths(std::span<const uint32_t> freq, unsigned max_length, std::span<uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), uint8_t{0});
  // Nodes: leaves first, then the merged ones; parent links give each leaf its depth.
  struct Node {
    uint64_t weight;
    int parent;
  };
  std::vector<Node> nodes;
  using Item = std::pair<uint64_t, int>;  // weight, node; the lower node number first on ties
  std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
  std::vector<int> leaf_of;
  for (std::size_t s = 0; s < freq.size(); ++s) {
    if (freq[s] == 0) continue;
    heap.emplace(freq[s], static_cast<int>(nodes.size()));
    nodes.push_back({freq[s], -1});
    leaf_of.push_back(static_cast<int>(s));
  }
  const std::size_t leaves = nodes.size();
  if (leaves < 2) return;
  while (heap.size() > 1) {
    const Item a = heap.top();
    heap.pop();
    const Item b = heap.top();
    heap.pop();
    const int n = static_cast<int>(nodes.size());
    nodes.push_back({a.first + b.first, -1});
    nodes[a.second].parent = n;
    nodes[b.second].parent = n;
    heap.emplace(a.first + b.first, n);
  }
  // Depth of every node, from the root (the last one) down.
  std::vector<unsigned> depth(nodes.size(), 0);
  for (std::size_t i = nodes.size() - 1; i-- > 0;) depth[i] = depth[nodes[i].parent] + 1;

  std::array<uint32_t, 64> count{};
  for (std::size_t i = 0; i < leaves; ++i) ++count[std::min<unsigned>(depth[i], max_length)];
  // Too-deep leaves were put at max_length, which over-fills the code space; take codes from
  // the longest length and split shorter ones until the lengths fit exactly (ar002's make_len).
  uint64_t kraft = 0;
  for (unsigned len = 1; len <= max_length; ++len) kraft += uint64_t{count[len]} << (max_length - len);
  while (kraft > (uint64_t{1} << max_length)) {
    --count[max_length];
    for (unsigned len = max_length - 1; len > 0; --len) {
      if (count[len] != 0) {
        --count[len];
        count[len + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The rarest symbols get the longest codes.
  std::vector<std::size_t> order(leaves);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return depth[a] != depth[b] ? depth[a] > depth[b] : nodes[a].weight < nodes[b].weight;
  });
  std::size_t k = 0;
  for (unsigned len = max_length; len > 0; --len) {
    for (uint32_t i = 0; i < count[len]; ++i) lengths[static_cast<std::size_t>(leaf_of[order[k++]])] = static_cast<uint8_t>(len);
  }
}

void LzhCanonicalCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes) {
  std::array<uint32_t, kLzhMaxCodeLength + 2> count{};
  for (uint8_t len : lengths) ++count[len];
  count[0] = 0;
  std::array<uint32_t, kLzhMaxCodeLength + 2> next{};
  uint32_t code = 0;
  for (unsigned len = 1; len <= kLzhMaxCodeLength; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    codes[s] = lengths[s] == 0 ? 0 : static_cast<uint16_t>(next[lengths[s]]++);
  }
}

}  // namespace orvix::codecs
