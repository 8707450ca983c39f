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
      return SfxArcTypes.Contains(type);
    case TEnableRule::kPassword:
      return PasswordArcTypes.Contains(type);
    case TEnableRule::kAddDelete:
      // GZIP is writable but no writer handles the open archive: disabled rather than inert.
      return WritableArcTypes.Contains(type) && type != atCab && WriterFor(type) != nullptr;
    case TEnableRule::kTest:
      return TestableArcTypes.Contains(type) && type != atCab;
    case TEnableRule::kExtract:
      return ExtractableArcTypes.Contains(type);
    case TEnableRule::kComment:
      return CommentableArcTypes.Contains(type);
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
