// The Find dialog, as the find flow asks for it.
#pragma once

#include <string>
#include <vector>

#include "app/archive_view.h"

namespace orvix::app {

class TFindUi {
 public:
  virtual ~TFindUi() = default;

  // The Find dialog, its name drop-down holding history (newest first); false on Cancel.
  virtual bool AskFindCriteria(const std::vector<std::string>& history, TFindCriteria& criteria) = 0;
};

}  // namespace orvix::app
