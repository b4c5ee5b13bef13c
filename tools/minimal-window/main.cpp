// A dialog with a read-only text box and a button, shown at once: what any Qt Widgets program pays to put its first
// window on the screen.

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Log"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setReadOnly(true);
    text->setPlainText(QStringLiteral("Startup"));
    layout->addWidget(text);
    layout->addWidget(new QPushButton(QStringLiteral("&Close"), &dialog));
    dialog.resize(480, 320);
    dialog.show();
    return application.exec();
}
