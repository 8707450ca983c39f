// What the main program does with its command-line parameters.
#pragma once

#include <string>
#include <vector>

namespace orvix::app {

// The parameters without the program's own name.
struct TStartRequest {
  bool usage = false;   // two or more parameters: the switches are not built yet
  std::string archive;  // exactly one parameter
};
TStartRequest ParseCommandLine(const std::vector<std::string>& params);
std::string UsageText();

}  // namespace orvix::app
