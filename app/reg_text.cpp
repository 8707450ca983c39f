// REGEDIT4-style export and import.
#include "app/reg_text.h"

#include <cstdio>
#include <vector>

namespace orvix::app {
namespace {

using platform::KeyPath;
using platform::RegHive;
using platform::RegTransaction;
using platform::RegType;
using platform::RegValue;

constexpr std::string_view kHeader = "REGEDIT4";
constexpr size_t kHexBytesPerLine = 24;

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

void AppendValue(std::string& out, const RegValue& value) {
  out += value.name.empty() ? std::string("@") : Quote(value.name);
  out += '=';
  switch (value.type) {
    case RegType::String:
      out += Quote(value.text);
      break;
    case RegType::Integer: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<uint32_t>(value.integer));
      out += hex;
      break;
    }
    case RegType::Binary:
      out += "hex:";
      for (size_t i = 0; i < value.bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", value.bytes[i]);
        out += hex;
        if (i + 1 == value.bytes.size()) break;
        out += ',';
        if ((i + 1) % kHexBytesPerLine == 0) out += "\\\n  ";
      }
      break;
  }
  out += '\n';
}

void AppendKey(std::string& out, RegHive hive, std::string_view path, const std::vector<RegValue>& values) {
  // The hive's root appears only when it holds values; every other key always does.
  if (path.empty() && values.empty()) return;
  out += '[';
  out += platform::HiveName(hive);
  if (!path.empty()) {
    out += '\\';
    out += path;
  }
  out += "]\n";
  for (const RegValue& value : values) AppendValue(out, value);
  out += '\n';
}

// ---------------------------------------------------------------------------------------------
// Parsing

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  RegImportResult Parse(std::vector<RegKeyBlock>& blocks) {
    std::string_view line;
    if (text_.substr(0, 3) == "\xef\xbb\xbf") text_.remove_prefix(3);
    if (!NextLine(line) || line != kHeader) return Fail("the text does not start with REGEDIT4");
    while (NextLine(line)) {
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        if (line.back() != ']') return Fail("a key line must end with ]");
        const std::string_view full = line.substr(1, line.size() - 2);
        const size_t slash = full.find('\\');
        const auto hive = platform::HiveFromName(full.substr(0, slash));
        if (!hive) return Fail("unknown hive in the key line");
        auto path = platform::ParseKeyPath(slash == std::string_view::npos ? "" : full.substr(slash + 1));
        if (!path) return Fail("invalid key name");
        blocks.push_back(RegKeyBlock{*hive, std::move(*path), {}});
        continue;
      }
      if (blocks.empty()) return Fail("a value before the first key line");
      RegValue value;
      if (!ParseValue(line, value)) return Fail(error_);
      blocks.back().values.push_back(std::move(value));
    }
    return RegImportResult{true, 0, {}};
  }

 private:
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++line_number_;
    return true;
  }

  RegImportResult Fail(std::string error) { return RegImportResult{false, line_number_, std::move(error)}; }

  bool Error(const char* message) {
    error_ = message;
    return false;
  }

  // A quoted string at the start of s; s is left after the closing quote.
  bool ParseQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s[0] != '"') return Error("a quoted text was expected");
    for (size_t i = 1; i < s.size(); ++i) {
      const char c = s[i];
      if (c == '"') {
        s.remove_prefix(i + 1);
        return true;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++i == s.size()) break;
      switch (s[i]) {
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        case 'r':
          out += '\r';
          break;
        case 'n':
          out += '\n';
          break;
        default:
          return Error("unknown escape in a quoted text");
      }
    }
    return Error("a quoted text is not closed");
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool ParseValue(std::string_view line, RegValue& value) {
    if (line[0] == '@') {
      line.remove_prefix(1);
    } else if (!ParseQuoted(line, value.name)) {
      return false;
    } else if (value.name.find('\0') != std::string::npos) {
      return Error("a NUL inside a value name");
    }
    if (line.empty() || line[0] != '=') return Error("= was expected after the value name");
    line.remove_prefix(1);
    if (!line.empty() && line[0] == '"') {
      value.type = RegType::String;
      if (!ParseQuoted(line, value.text)) return false;
      if (!line.empty()) return Error("text after the closing quote");
      if (value.text.find('\0') != std::string::npos) return Error("a NUL inside a string");
      return true;
    }
    if (line.substr(0, 6) == "dword:") {
      line.remove_prefix(6);
      if (line.size() != 8) return Error("dword: needs eight hex digits");
      uint32_t n = 0;
      for (char c : line) {
        const int d = HexDigit(c);
        if (d < 0) return Error("dword: needs eight hex digits");
        n = n << 4 | static_cast<uint32_t>(d);
      }
      value.type = RegType::Integer;
      value.integer = static_cast<int32_t>(n);
      return true;
    }
    if (line.substr(0, 4) == "hex:") {
      line.remove_prefix(4);
      value.type = RegType::Binary;
      for (;;) {
        bool more = false;
        if (!line.empty() && line.back() == '\\') {
          line.remove_suffix(1);
          more = true;
        }
        while (!line.empty()) {
          if (line.size() < 2) return Error("hex: needs two digits per byte");
          const int high = HexDigit(line[0]), low = HexDigit(line[1]);
          if (high < 0 || low < 0) return Error("hex: needs two digits per byte");
          value.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
          line.remove_prefix(2);
          if (line.empty()) break;
          if (line[0] != ',') return Error("hex: bytes are separated by commas");
          line.remove_prefix(1);
          if (line.empty() && !more) return Error("hex: a comma at the end");
        }
        if (!more) return true;
        if (!NextLine(line)) return Error("hex: the text ends inside a continued line");
        while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
      }
    }
    return Error("a value must be a quoted text, dword: or hex:");
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_number_ = 0;
  std::string error_;
};

}  // namespace

std::optional<std::string> ExportRegText(platform::Registry& registry, RegHive hive, std::string_view path) {
  const auto key = platform::ParseKeyPath(path);
  if (!key) return std::nullopt;
  std::optional<std::string> text = std::string(kHeader) + "\n\n";
  registry.Read(hive, [&](RegTransaction& t) {
    const bool found = t.VisitTree(*key, [&](std::string_view sub, const std::vector<RegValue>& values) {
      AppendKey(*text, hive, sub, values);
    });
    // The root always exists, also in a hive that has no file yet.
    if (!found && !key->empty()) text.reset();
  });
  return text;
}

RegImportResult ParseRegText(std::string_view text, std::vector<RegKeyBlock>& blocks) {
  return Parser(text).Parse(blocks);
}

RegImportResult ImportRegText(platform::Registry& registry, std::string_view text) {
  std::vector<RegKeyBlock> blocks;
  RegImportResult result = ParseRegText(text, blocks);
  if (!result.ok) return result;
  std::vector<RegHive> hives;
  for (const RegKeyBlock& block : blocks) hives.push_back(block.hive);
  const platform::RegWriteResult written = registry.WriteHives(hives, [&](RegHive hive, RegTransaction& t) {
    for (const RegKeyBlock& block : blocks) {
      if (block.hive != hive) continue;
      if (!t.CreateKey(block.path)) return false;
      for (const RegValue& value : block.values)
        if (!t.WriteValue(block.path, value)) return false;
    }
    return true;
  });
  if (!written.ok) {
    result.ok = false;
    result.error = "cannot write to " + std::string(platform::HiveName(written.failed_hive)) + " (" +
                   written.cause + ")";
    result.written = written.committed;
  }
  return result;
}

}  // namespace orvix::app
