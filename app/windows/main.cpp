// orvix [ARCHIVE]: the archive manager's window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort in QApplication's constructor; say what to use instead.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "orvix: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                 "Use the console front end instead, for example: orvix-cli --help\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvix");
  QMainWindow window;
  window.setWindowTitle("Orvix");
  window.resize(900, 600);
  auto* placeholder = new QLabel(QObject::tr("No archive open."));
  placeholder->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(placeholder);
  window.show();
  return app.exec();
}
