// What the BlakHole tests share: a table with the BlakHole row, a writer run that records its
// reports, and the entries of an archive as they lie on disk.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/entry_info.h"
#include "engine/core/format_table.h"
#include "engine/formats/blakhole/blakhole_headers.h"
#include "engine/formats/blakhole/blakhole_writer.h"

namespace orvix::blakhole::testing {

const TFormatTable& BlakHoleOnlyTable();

struct Written {
  int stored = 0;
  std::vector<int> codes;
  std::vector<TEntryInfo> reported;  // OnRead after the commit
};

Written Write(const std::string& archive, const std::vector<std::string>& masks,
              const std::function<void(TBlakHole&)>& setup = {});

struct RawEntry {
  BhHeader header;
  std::string bytes;  // header, name, extra and data as they lie in the file
  std::string Data() const { return bytes.substr(bytes.size() - header.packed); }
};

// By stored name, in the order of the file.
std::map<std::string, RawEntry> RawEntries(const std::string& archive);

std::string Text(std::size_t size);
std::string Random(std::size_t size, unsigned seed);
std::string ReadAll(const std::string& path);

}  // namespace orvix::blakhole::testing
