// The parser of `reg import` over arbitrary text, writing nothing: every text ends in blocks or
// in an error with a line inside the text, and what it accepts, written out again as REGEDIT4
// text, reads back to the same blocks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/reg_text.h"

namespace {

using orvix::platform::RegType;
using orvix::platform::RegValue;

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + '"';
}

// The blocks as an export writes them (long hex values go on over continued lines).
std::string TextOf(const std::vector<orvix::app::RegKeyBlock>& blocks) {
  std::string out = "REGEDIT4\n\n";
  for (const orvix::app::RegKeyBlock& block : blocks) {
    out += "[" + std::string(orvix::platform::HiveName(block.hive));
    if (!block.path.empty()) out += "\\" + orvix::platform::JoinKeyPath(block.path);
    out += "]\n";
    for (const RegValue& value : block.values) {
      out += value.name.empty() ? std::string("@") : Quoted(value.name);
      out += '=';
      char hex[16];
      switch (value.type) {
        case RegType::String:
          out += Quoted(value.text);
          break;
        case RegType::Integer:
          std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<uint32_t>(value.integer));
          out += hex;
          break;
        case RegType::Binary:
          out += "hex:";
          for (size_t i = 0; i < value.bytes.size(); ++i) {
            std::snprintf(hex, sizeof hex, "%02x", value.bytes[i]);
            out += hex;
            if (i + 1 < value.bytes.size()) out += (i + 1) % 24 == 0 ? ",\\\n  " : ",";
          }
          break;
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

bool SameBlocks(const std::vector<orvix::app::RegKeyBlock>& a, const std::vector<orvix::app::RegKeyBlock>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].hive != b[i].hive || a[i].path != b[i].path || a[i].values != b[i].values) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<orvix::app::RegKeyBlock> blocks;
  const orvix::app::RegImportResult result = orvix::app::ParseRegText(text, blocks);
  if (!result.ok) {
    const int64_t lines = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (result.error.empty() || result.line < 0 || result.line > lines) __builtin_trap();
    return 0;
  }
  std::vector<orvix::app::RegKeyBlock> again;
  if (!orvix::app::ParseRegText(TextOf(blocks), again).ok || !SameBlocks(blocks, again)) __builtin_trap();
  return 0;
}
