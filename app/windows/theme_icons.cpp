#include "app/windows/theme_icons.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <string_view>

// The fallback icons live in this static library: the resource must be registered by a call,
// since nothing else makes the linker keep it.
static void RegisterFallbackIcons() {
  Q_INIT_RESOURCE(icons);
}

namespace orvix::windows {

using enum app::TAction;

namespace {

struct TActionIconRow {
  app::TAction action;
  std::string_view icon;  // freedesktop icon name
};

constexpr TActionIconRow kActionIcons[] = {
    {acNewArchive, "document-new"},
    {acOpenArchive, "document-open"},
    {acCloseArchive, "window-close"},
    {acRefresh, "view-refresh"},
    {acExtract, "document-save"},
    {acAdd, "list-add"},
    {acDelete, "edit-delete"},
    {acViewSelected, "zoom-in"},
    {acCheckOut, "go-up"},
    {acInstall, "system-software-install"},
    {acWizard, "system-run"},
    {acTest, "tools-check-spelling"},
    {acVirusScan, "security-high"},
    {acMakeSFX, "application-x-executable"},
    {acPassword, "dialog-password"},
    {acShowExplorer, "folder"},
    {acShowFilter, "edit-find"},
    {acFind, "edit-find"},
    {acProperties, "document-properties"},
    {acViewComment, "accessories-text-editor"},
    {acPrint, "document-print"},
    {acConfigure, "preferences-system"},
    {acHelpContents, "help-browser"},
    {acExit, "application-exit"},
};

}  // namespace

QIcon ThemeIcon(const QString& name) {
  static const bool registered = (RegisterFallbackIcons(), true);
  (void)registered;
  static QHash<QString, QIcon> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return *it;
  QIcon icon = QIcon::fromTheme(name);
  if (icon.isNull()) {
    const QString own = ":/icons/" + name + ".png";
    if (QFile::exists(own)) icon = QIcon(own);
  }
  cache.insert(name, icon);
  return icon;
}

QIcon ActionIcon(app::TAction action) {
  for (const TActionIconRow& row : kActionIcons)
    if (row.action == action) return ThemeIcon(QString::fromLatin1(row.icon.data(), static_cast<int>(row.icon.size())));
  return {};
}

QIcon EntryTypeIcon(const QString& name, bool folder) {
  if (folder) return ThemeIcon("folder");
  static const QMimeDatabase mime;
  const QMimeType type = mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  QIcon icon = ThemeIcon(type.iconName());
  if (icon.isNull()) icon = ThemeIcon(type.genericIconName());
  if (icon.isNull()) icon = ThemeIcon("text-x-generic");
  return icon;
}

}  // namespace orvix::windows
