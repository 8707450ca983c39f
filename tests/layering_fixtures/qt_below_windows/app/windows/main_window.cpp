// Allowed: the window layer is Qt.
#include <QWidget>
