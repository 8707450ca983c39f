// Putting the settings into effect in the window.
#pragma once

#include "app/applied_settings.h"

namespace orvix::app {

class TLookUi {
 public:
  virtual ~TLookUi() = default;

  // List styles and font, filter bar, toolbar look, stacking.
  virtual void ApplySettings(const TAppliedSettings& applied) = 0;
};

}  // namespace orvix::app
