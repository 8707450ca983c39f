#include "engine/formats/gzip/gzip_output_names.h"

#include <map>

namespace orvix::gzip {
namespace {

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string GzipOutputPath(const std::string& input, const std::string& out_dir, TGZipExt rule,
                           const std::string& default_ext) {
  std::string leaf = LeafOf(input);
  const std::size_t dot = leaf.rfind('.');
  switch (rule) {
    case exAppendGZ:
      leaf += default_ext;
      break;
    case exReplaceExt:
      leaf = (dot == std::string::npos ? leaf : leaf.substr(0, dot)) + default_ext;
      break;
    case exUnderScore:
      if (!leaf.empty()) leaf.back() = '_';
      break;
    case exNone:
      break;
  }
  if (leaf.find('.') == std::string::npos) leaf += default_ext;
  std::string path = (out_dir == "/" ? std::string() : out_dir) + "/" + leaf;
  // Never the input itself.
  if (path == input) path += default_ext;
  return path;
}

std::vector<GzipOutputPlan> PlanGzipOutputs(const std::vector<std::string>& inputs,
                                            const std::string& out_dir, TGZipExt rule,
                                            const std::string& default_ext) {
  std::vector<GzipOutputPlan> plan;
  std::map<std::string, std::size_t> first_by_output;
  std::map<std::string, std::size_t> input_index;
  for (std::size_t i = 0; i < inputs.size(); ++i) input_index.emplace(inputs[i], i);
  for (const std::string& input : inputs) {
    GzipOutputPlan p{input, GzipOutputPath(input, out_dir, rule, default_ext), {}};
    if (auto other = input_index.find(p.output); other != input_index.end()) p.clash = other->first;
    auto [first, inserted] = first_by_output.emplace(p.output, plan.size());
    if (!inserted) {
      p.clash = plan[first->second].input;
      if (plan[first->second].clash.empty()) plan[first->second].clash = input;
    }
    plan.push_back(std::move(p));
  }
  return plan;
}

}  // namespace orvix::gzip
