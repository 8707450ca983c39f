// TMakeCab: the cabinet writer inside the writers' common run. libgcab builds the whole
// cabinet at the end (no compression or MSZIP; LZX and Quantum have no writer here and are
// refused before anything is written), in a temporary file that becomes the new archive. An
// existing cabinet is never replaced by one that lacks its entries: adding to it is refused.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/comp_base.h"
#include "engine/formats/cab/cab_gcab_build.h"

namespace orvix::cab {

class TMakeCab : public TCompBase {
 public:
  explicit TMakeCab(const TFormatTable& formats);

  // The LZX and Quantum settings, kept within their ranges (LZX window 15..21, Quantum level
  // 1..7 and memory 10..21). No writer here uses them.
  int LzxLevel() const { return lzx_level_; }
  void SetLzxLevel(int level);
  int QuantumLevel() const { return quantum_level_; }
  void SetQuantumLevel(int level);
  int QuantumMemory() const { return quantum_memory_; }
  void SetQuantumMemory(int memory);

 protected:
  void BeginItems(TWriterList& list) override;
  bool CompressItem(TWriterItem& item, TStream32& out) override;
  void WriteDirectory(TWriterList& list, TStream32& out) override;
  std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive) override;

 private:
  std::vector<CabSourceFile> files_;
  int64_t total_ = 0;
  int lzx_level_ = 21;
  int quantum_level_ = 7;
  int quantum_memory_ = 21;
};

std::unique_ptr<TZipCommon> MakeCabWriter(const TFormatTable& formats);

}  // namespace orvix::cab
