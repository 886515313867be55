// Prints the type the desktop's MIME database gives each file named on the
// command line, as a file dialog finds it: "name<TAB>comment" per line.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QMimeDatabase database;
  for (int i = 1; i < argc; ++i) {
    const QMimeType type = database.mimeTypeForFile(QString::fromLocal8Bit(argv[i]));
    std::printf("%s\t%s\n", qPrintable(type.name()), qPrintable(type.comment()));
  }
  return 0;
}
