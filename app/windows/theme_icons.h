// Icons from the desktop's icon theme, with the built-in fallback set (icons/) for a system
// without one: the commands' icons, and each list entry's type icon from the MIME database.
#pragma once

#include <QIcon>
#include <QString>

#include "app/main_actions.h"

namespace orvix::windows {

// The command's icon; a null icon for a command that has none.
QIcon ActionIcon(app::TAction action);
// The icon of an entry named name (by its extension); folders get the folder icon.
QIcon EntryTypeIcon(const QString& name, bool folder);
// A theme icon by its freedesktop name, else the built-in one of that name, else null.
QIcon ThemeIcon(const QString& name);

}  // namespace orvix::windows
