// The yardstick of the start-up benchmark: an empty Qt Widgets window of fx2-control's size,
// built the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(310, 292);
    window.show();
    return QApplication::exec();
}
