// Offends: the console front end uses Qt.
#include <QString>
