// The other side of a drag in the drag-and-drop test under a real X server
// (drag_and_drop_xvfb.sh): a small window that behaves as a file manager does.
//
//   dnd_peer target FOLDER DONE_FILE
//     Takes drops of local files and folders and copies each into FOLDER, as a file manager does
//     with files dropped on a folder; then writes the copied names, one a line, to DONE_FILE.
//   dnd_peer source FILE...
//     Starts a drag of the files as file URLs (text/uri-list) when the mouse is pressed on the
//     window and moved.
// Either way it prints what happens ("drag entered", "drag accepted", "dropped ..."), which the
// test waits on before its next step.
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>

namespace {

// What happened, for the test script to wait on.
void Say(const QString& what) {
  std::printf("dnd_peer: %s\n", qPrintable(what));
  std::fflush(stdout);
}

bool CopyTree(const QString& from, const QString& to) {
  const QFileInfo info(from);
  if (!info.isDir()) {
    QFile::remove(to);
    return QFile::copy(from, to);
  }
  if (!QDir().mkpath(to)) return false;
  const QDir dir(from);
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (!CopyTree(dir.filePath(name), to + "/" + name)) return false;
  }
  return true;
}

QList<QUrl> LocalUrls(const QMimeData* data) {
  QList<QUrl> urls;
  if (!data || !data->hasUrls()) return urls;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    urls << url;
  }
  return urls;
}

class TargetWindow : public QLabel {
 public:
  TargetWindow(QString folder, QString done_file)
      : QLabel("drop files here"), folder_(std::move(folder)), done_file_(std::move(done_file)) {
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (LocalUrls(event->mimeData()).isEmpty()) {
      event->ignore();
      return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Say("drag entered");
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
  void dropEvent(QDropEvent* event) override {
    const QList<QUrl> urls = LocalUrls(event->mimeData());
    QStringList copied;
    bool ok = !urls.isEmpty();
    for (const QUrl& url : urls) {
      const QString from = url.toLocalFile();
      const QString name = QFileInfo(from).fileName();
      ok = CopyTree(from, folder_ + "/" + name) && ok;
      copied << name;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Say("dropped " + copied.join(", ") + (ok ? "" : " (a copy failed)"));
    // Written once everything is copied, so that a reader never sees half a result.
    QSaveFile done(done_file_);
    if (done.open(QIODevice::WriteOnly)) {
      done.write((ok ? copied.join("\n") + "\n" : QString("copy failed\n")).toUtf8());
      done.commit();
    }
  }

 private:
  QString folder_;
  QString done_file_;
};

class SourceWindow : public QLabel {
 public:
  explicit SourceWindow(QList<QUrl> urls) : QLabel("drag from here"), urls_(std::move(urls)) {
    setAlignment(Qt::AlignCenter);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      press_ = event->position().toPoint();
      armed_ = true;
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!armed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - press_).manhattanLength() < QApplication::startDragDistance()) return;
    armed_ = false;
    auto* data = new QMimeData;
    data->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The test releases the button only once a target has taken the drag.
    QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
      Say(action == Qt::CopyAction ? "drag accepted" : "drag refused");
    });
    Say("drag started");
    const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
    Say(result == Qt::CopyAction ? "drag ended, copied" : "drag ended, not dropped");
  }
  void mouseReleaseEvent(QMouseEvent*) override { armed_ = false; }

 private:
  QList<QUrl> urls_;
  QPoint press_;
  bool armed_ = false;
};

int Usage() {
  std::fputs("usage: dnd_peer target FOLDER DONE_FILE | dnd_peer source FILE...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments().mid(1);
  if (args.size() == 3 && args[0] == "target") {
    TargetWindow window(QFileInfo(args[1]).absoluteFilePath(), QFileInfo(args[2]).absoluteFilePath());
    window.setWindowTitle("dnd_peer target");
    window.show();
    return QApplication::exec();
  }
  if (args.size() >= 2 && args[0] == "source") {
    QList<QUrl> urls;
    for (const QString& file : args.mid(1)) urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    SourceWindow window(urls);
    window.setWindowTitle("dnd_peer source");
    window.show();
    return QApplication::exec();
  }
  return Usage();
}
