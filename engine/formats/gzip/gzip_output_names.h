// What each input file is called once TGZip has compressed it into a gzip file of its own, and
// which inputs must be refused because they would end up under the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvix::gzip {

// How an output is named from its input's name (DefaultExt is ".gz" unless changed).
enum TGZipExt : uint8_t {
  exAppendGZ,    // report.txt -> report.txt.gz, as gzip names them
  exReplaceExt,  // report.txt -> report.gz
  exUnderScore,  // report.txt -> report.tx_
  exNone,        // report.txt -> report.txt (report.txt.gz in the input's own folder)
};

// The output path in out_dir (absolute, no trailing "/") for input (an absolute path). A name
// left without an extension gets default_ext, as every archive name does.
std::string GzipOutputPath(const std::string& input, const std::string& out_dir, TGZipExt rule,
                           const std::string& default_ext);

struct GzipOutputPlan {
  std::string input;
  std::string output;
  // Another input maps to the same output, or the output would be one of the inputs:
  // the name of that other input; empty when the input may be written.
  std::string clash;
};

// The outputs of every input, with each clash marked on every input involved.
std::vector<GzipOutputPlan> PlanGzipOutputs(const std::vector<std::string>& inputs,
                                            const std::string& out_dir, TGZipExt rule,
                                            const std::string& default_ext);

}  // namespace orvix::gzip
