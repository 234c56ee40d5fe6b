// The yardstick of the start-up benchmark: an empty Qt Widgets window of fx2-control's size,
// built the same way. With --with-text it shows one line of text in the default font, to tell
// what any window with text pays (the font database, a font, text layout) from fx2-control's own
// cost.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(310, 292);
    if (argc > 1 && std::strcmp(argv[1], "--with-text") == 0) {
        (new QLabel(QStringLiteral("OpenUSB"), &window))->move(36, 32);
    }
    window.show();
    return QApplication::exec();
}
