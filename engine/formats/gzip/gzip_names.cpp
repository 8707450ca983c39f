#include "engine/formats/gzip/gzip_names.h"

#include <algorithm>
#include <cctype>

#include "platform/code_page.h"

namespace orvix::gzip {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// RFC 1952 names are ISO-8859-1, but gzip on Linux stores the file name's bytes as they are,
// which today is UTF-8: valid UTF-8 stays, anything else is read as Latin-1.
std::string StoredName(const std::string& bytes) {
  if (platform::IsValidUtf8(bytes)) return bytes;
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string CompressedEntryName(const std::string& archive_path, const std::optional<std::string>& stored,
                                bool text) {
  std::string name;
  if (stored && !stored->empty()) {
    // Only the last component, as gzip -N restores it: a stored path never picks the folder.
    name = StoredName(*stored);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
  }
  if (name.empty()) {
    name = archive_path.substr(archive_path.rfind('/') == std::string::npos ? 0 : archive_path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
      const std::string ext = Lower(name.substr(dot));
      name.erase(dot);
      if (ext == ".tgz" || ext == ".taz" || ext == ".tz") name += ".tar";
    }
  }
  if (text && name.find('.') == std::string::npos) name += ".txt";
  return name;
}

bool NamesATar(const std::string& entry_name) {
  return entry_name.size() > 4 && Lower(entry_name.substr(entry_name.size() - 4)) == ".tar";
}

}  // namespace orvix::gzip
