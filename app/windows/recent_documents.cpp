#include "app/windows/recent_documents.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace orvix::windows {

namespace {

// A desktop's list holds a few hundred entries; anything far larger is not one to rewrite.
constexpr qint64 kMaxListBytes = 32 * 1024 * 1024;

constexpr const char* kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr const char* kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr const char* kMetadataOwner = "http://freedesktop.org";

QString Stamp(const QDateTime& when) {
  return when.toUTC().toString(Qt::ISODateWithMs);
}

QDomElement ChildNamed(const QDomElement& parent, const QString& tag) {
  for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) return e;
  return {};
}

QDomElement ChildOrNew(QDomDocument& doc, QDomElement parent, const QString& tag) {
  QDomElement e = ChildNamed(parent, tag);
  if (e.isNull()) e = parent.appendChild(doc.createElement(tag)).toElement();
  return e;
}

// <info><metadata owner="http://freedesktop.org"> of a bookmark, made when missing.
QDomElement Metadata(QDomDocument& doc, QDomElement bookmark) {
  QDomElement info = ChildOrNew(doc, bookmark, "info");
  for (QDomElement m = info.firstChildElement("metadata"); !m.isNull(); m = m.nextSiblingElement("metadata"))
    if (m.attribute("owner") == kMetadataOwner) return m;
  QDomElement m = info.appendChild(doc.createElement("metadata")).toElement();
  m.setAttribute("owner", kMetadataOwner);
  return m;
}

}  // namespace

QString RecentDocumentsFile() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return {};
    data = home + "/.local/share";
  }
  return data + "/recently-used.xbel";
}

bool AddRecentDocument(const QString& xbel_file, const TRecentDocument& d) {
  if (xbel_file.isEmpty() || d.file.isEmpty()) return false;
  // The DOM keeps prefixed names as they are written ("bookmark:application"), which is what
  // the other programs reading the list expect back.
  QDomDocument doc;
  QFile in(xbel_file);
  if (in.exists()) {
    if (in.size() > kMaxListBytes || !in.open(QIODevice::ReadOnly)) return false;
    if (!doc.setContent(in.readAll()) || doc.documentElement().tagName() != "xbel") return false;
    in.close();
  } else {
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement root = doc.createElement("xbel");
    root.setAttribute("version", "1.0");
    root.setAttribute("xmlns:bookmark", kBookmarkNs);
    root.setAttribute("xmlns:mime", kMimeNs);
    doc.appendChild(root);
  }
  QDomElement root = doc.documentElement();
  const QString href = QString::fromLatin1(QUrl::fromLocalFile(d.file).toEncoded());
  const QString now = Stamp(d.when);

  QDomElement bookmark;
  for (QDomElement b = root.firstChildElement("bookmark"); !b.isNull();
       b = b.nextSiblingElement("bookmark")) {
    if (b.attribute("href") == href) {
      bookmark = b;
      break;
    }
  }
  if (bookmark.isNull()) {
    bookmark = root.appendChild(doc.createElement("bookmark")).toElement();
    bookmark.setAttribute("href", href);
    bookmark.setAttribute("added", now);
  }
  bookmark.setAttribute("modified", now);
  bookmark.setAttribute("visited", now);

  QDomElement metadata = Metadata(doc, bookmark);
  if (!d.mime_type.isEmpty()) ChildOrNew(doc, metadata, "mime:mime-type").setAttribute("type", d.mime_type);
  QDomElement apps = ChildOrNew(doc, metadata, "bookmark:applications");
  QDomElement app;
  for (QDomElement a = apps.firstChildElement("bookmark:application"); !a.isNull();
       a = a.nextSiblingElement("bookmark:application")) {
    if (a.attribute("name") == d.app_name) {
      app = a;
      break;
    }
  }
  if (app.isNull()) {
    app = apps.appendChild(doc.createElement("bookmark:application")).toElement();
    app.setAttribute("name", d.app_name);
    app.setAttribute("count", 0);
  }
  app.setAttribute("exec", d.app_exec);
  app.setAttribute("modified", now);
  bool ok = false;
  const int count = app.attribute("count").toInt(&ok);
  app.setAttribute("count", ok && count >= 0 && count < INT32_MAX ? count + 1 : 1);

  QDir().mkpath(QFileInfo(xbel_file).absolutePath());
  QSaveFile out(xbel_file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = doc.toByteArray(2);
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace orvix::windows
