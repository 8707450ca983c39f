#include "engine/formats/tar/tar_header_writer.h"

#include <algorithm>
#include <cstdio>

#include "engine/formats/tar/tar_header.h"

namespace orvix::tar {
namespace {

constexpr char kLongLinkName[] = "././@LongLink";

// Octal digits filling the field but its last byte (a NUL) when they fit; base-256 otherwise,
// with the high bit of the first byte set (0xFF first for a negative number).
void PutNumber(char* field, std::size_t width, int64_t value) {
  const std::size_t digits = width - 1;
  if (value >= 0 && (digits >= 22 || static_cast<uint64_t>(value) < (uint64_t{1} << (3 * digits)))) {
    uint64_t v = static_cast<uint64_t>(value);
    for (std::size_t i = digits; i-- > 0;) {
      field[i] = static_cast<char>('0' + (v & 7));
      v >>= 3;
    }
    field[digits] = '\0';
    return;
  }
  uint64_t v = static_cast<uint64_t>(value);
  for (std::size_t i = width; i-- > 0;) {
    field[i] = static_cast<char>(v & 0xFF);
    v = value < 0 ? (v >> 8) | (uint64_t{0xFF} << 56) : v >> 8;
  }
  field[0] = static_cast<char>(value < 0 ? 0xFF : 0x80);
}

void PutText(char* field, std::size_t width, const std::string& text) {
  std::copy_n(text.data(), std::min(width, text.size()), field);
}

std::string Block(const std::string& name, const std::string& link, char type, const TarHeaderFields& f,
                  uint64_t size) {
  std::string h(kTarBlock, '\0');
  PutText(&h[0], 100, name);
  PutNumber(&h[100], 8, f.mode & 07777);
  PutNumber(&h[108], 8, f.uid);
  PutNumber(&h[116], 8, f.gid);
  PutNumber(&h[124], 12, static_cast<int64_t>(size));
  PutNumber(&h[136], 12, f.mtime);
  h[156] = type;
  PutText(&h[157], 100, link);
  std::copy_n("ustar  ", 8, &h[257]);  // GNU: "ustar" and two blanks, then NUL
  PutText(&h[265], 32, f.user);
  PutText(&h[297], 32, f.group);
  unsigned sum = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<uint8_t>(h[i]);
  std::snprintf(&h[148], 8, "%06o", sum);
  h[155] = ' ';
  return h;
}

std::string LongBlocks(const std::string& text, char type, const TarHeaderFields& f) {
  TarHeaderFields meta;
  meta.user = f.user;
  meta.group = f.group;
  std::string out = Block(kLongLinkName, "", type, meta, text.size() + 1);
  out += text;
  out.resize(out.size() + (kTarBlock - text.size() % kTarBlock), '\0');  // the NUL and the padding
  return out;
}

}  // namespace

std::string TarHeaderGroup(const TarHeaderFields& f) {
  std::string out;
  if (f.link.size() > 100) out += LongBlocks(f.link, 'K', f);
  if (f.name.size() > 100) out += LongBlocks(f.name, 'L', f);
  out += Block(f.name.substr(0, 100), f.link.substr(0, 100), f.type, f, f.size);
  return out;
}

}  // namespace orvix::tar
