// The desktop's list of recently used documents: the XBEL file that GTK and KDE programs share,
// "$XDG_DATA_HOME/recently-used.xbel" (by default "~/.local/share/recently-used.xbel").
#pragma once

#include <QDateTime>
#include <QString>

namespace orvix::windows {

// "" when neither XDG_DATA_HOME nor HOME names a folder.
QString RecentDocumentsFile();

struct TRecentDocument {
  QString file;       // absolute path
  QString mime_type;  // "application/zip"
  QString app_name;   // "Orvix"
  QString app_exec;   // "'orvix %u'", as the desktop expects it
  QDateTime when;
};

// Adds doc to the list in xbel_file, or marks it used again: the file is read, the one entry
// changed or appended, and the result written to a new file beside it that then replaces it,
// so other programs never see half a list and every other entry stays as it was. A list that
// cannot be parsed is left alone (false), as is one too large to be a list of documents.
bool AddRecentDocument(const QString& xbel_file, const TRecentDocument& doc);

}  // namespace orvix::windows
