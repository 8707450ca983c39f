// TMainController: which commands are enabled, by the open archive's type and by what the
// engine can do with it.
#include "app/archive_rules.h"
#include "app/main_controller.h"

namespace orvix::app {

bool TMainController::RuleAllows(TAction a) const {
  const TArcType type = ArcType();
  const bool open = !ArchiveFile().empty() && IsValidArcType(type);
  switch (ActionInfo(a).rule) {
    case TEnableRule::kAlways:
      return true;
    case TEnableRule::kArchiveOpen:
      return open;
    case TEnableRule::kInstall:
      return open && !view_.InstallProgram().empty();
    case TEnableRule::kFindNext:
      return open && search_made_;
    case TEnableRule::kSfx:
      return TypeRules(type).Uses(kUseSfx);
    case TEnableRule::kPassword:
      return TypeRules(type).Uses(kUsePassword);
    case TEnableRule::kAddDelete:
      return TypeRules(type).Uses(kUseAddDelete);
    case TEnableRule::kTest:
      return TypeRules(type).Uses(kUseTest);
    case TEnableRule::kExtract:
      return TypeRules(type).Uses(kUseExtract);
    case TEnableRule::kComment:
      return TypeRules(type).Uses(kUseComment);
  }
  return false;
}

void TMainController::EnableMenus() {
  for (const TActionInfo& info : kActions) {
    bool enabled = info.built && RuleAllows(info.id);
    // Components decide as well: a type whose extractor or writer is not in the engine yet.
    if (info.rule == TEnableRule::kExtract) enabled = enabled && ExtractorAvailable(ArcType());
    if (info.rule == TEnableRule::kAddDelete) enabled = enabled && WriterAvailable(ArcType());
    actions_[info.id] = enabled;
  }
  ui_.ActionsChanged(actions_);
}

}  // namespace orvix::app
