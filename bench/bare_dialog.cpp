// The reference for the dialog's start-up time: a bare Qt dialog with the
// settings dialog's seven tabs (empty pages), its three buttons and its
// title, nothing read from anywhere. The benchmark times both on the same X
// server; what the real dialog needs beyond this is its own work.
//
//   zentapad-bare-dialog [TITLE]

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QString title = args.size() > 1 ? args.at(1) : QStringLiteral("VorlenzTouch");

    QDialog dialog;
    dialog.setMaximumSize(400, 480);
    auto* tabs = new QTabWidget;
    for (const char* name : {"General", "Setting", "Tool", "Display", "Edge", "Misc", "About"}) {
        tabs->addTab(new QWidget, QString::fromLatin1(name));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const char* name : {"OK", "Cancel", "Apply"}) {
        buttons->addWidget(new QPushButton(QString::fromLatin1(name)));
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    dialog.setWindowTitle(title);
    return dialog.exec();
}
