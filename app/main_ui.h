// What the main window's logic asks of a user interface: one small interface per flow, combined
// here. The Qt window implements them all; tests script them with a fake that records every
// message. A new flow (extract, add, configuration) adds its own interface to the list.
#pragma once

#include "app/add_ui.h"
#include "app/config_ui.h"
#include "app/extract_ui.h"
#include "app/find_ui.h"
#include "app/look_ui.h"
#include "app/message_ui.h"
#include "app/open_ui.h"
#include "app/status_ui.h"
#include "app/view_ui.h"
#include "app/window_ui.h"

namespace orvix::app {

class TMainUi : public TMessageUi,
                public TOpenUi,
                public TStatusUi,
                public TViewUi,
                public TFindUi,
                public TLookUi,
                public TWindowUi,
                public TConfigUi,
                public TExtractUi,
                public TAddUi {};

}  // namespace orvix::app
