// The main window's commands and their handlers, one row per command, the way the console front
// end lists its commands. A command gets its row when its flow is built (TActionInfo::built).
#pragma once

#include "app/main_actions.h"

namespace orvix::app {

class TMainController;

using TCommandHandler = void (TMainController::*)();

// nullptr for a command that has no flow yet (and for the Sort menu, whose entries sort).
TCommandHandler CommandHandler(TAction a);

}  // namespace orvix::app
