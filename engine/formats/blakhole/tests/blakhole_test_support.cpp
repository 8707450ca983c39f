#include "engine/formats/blakhole/tests/blakhole_test_support.h"

#include <fstream>
#include <iterator>
#include <random>

#include "engine/core/file_source.h"
#include "engine/formats/blakhole/blakhole_format.h"
#include "platform/file.h"

namespace orvix::blakhole::testing {

const TFormatTable& BlakHoleOnlyTable() {
  static const TFormatTable table({&kBlakHoleFormat});
  return table;
}

Written Write(const std::string& archive, const std::vector<std::string>& masks,
              const std::function<void(TBlakHole&)>& setup) {
  Written w;
  TBlakHole bh(BlakHoleOnlyTable());
  bh.SetArchiveFile(archive);
  bh.SetFileSpec(masks);
  bh.SetStoreEmptySubDirs(true);
  bh.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    w.codes.push_back(code);
  };
  bh.OnRead = [&](TComponent&, int64_t, int) { w.reported.push_back(bh.WrittenEntry()); };
  if (setup) setup(bh);
  w.stored = bh.Compress();
  return w;
}

std::map<std::string, RawEntry> RawEntries(const std::string& archive) {
  std::map<std::string, RawEntry> out;
  const std::string all = ReadAll(archive);
  platform::File file = platform::File::OpenRead(archive);
  FileSource source(file);
  BhHeader h;
  for (int64_t pos = 0; ReadBhHeader(source, pos, h) == BhRead::kOk; pos = h.NextPosition()) {
    out[h.name] = {h, all.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(h.NextPosition() - pos))};
  }
  return out;
}

std::string Text(std::size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) s += "line " + std::to_string(i % 613) + " of a text that repeats itself\n";
  s.resize(size);
  return s;
}

std::string Random(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::mt19937 rng(seed);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace orvix::blakhole::testing
