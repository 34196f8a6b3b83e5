// The floor of the start-up benchmark: the smallest Qt Widgets window, a
// label, shown as ruvelt shows its main window. Whatever it needs to reach
// its first painted window, Qt needs before ruvelt's own start-up begins.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Ruvelt"));
    label.resize(279, 206);
    label.show();
    return application.exec();
}
