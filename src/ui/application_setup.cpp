// Qt's Russian texts, the windows' font and the program's icon for the whole application.
#include "ui/application_setup.h"

#include "ui/widgets.h"

#include <QApplication>
#include <QDirIterator>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orlamo::ui {

bool PrepareApplication() {
    static bool prepared = false;
    static bool translated = false;
    if (prepared) return translated;
    prepared = true;
    QApplication::setFont(WindowFont());
    QGuiApplication::setDesktopFileName(kDesktopFileName);
    // Texts the toolkit takes from the locale (the file types of the file dialog, dates) in Russian too.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QIcon icon;
    for (QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("orlamo.png")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        icon.addFile(it.next());
    QApplication::setWindowIcon(icon);
    // Owned by the application object, so it goes when the application does.
    auto* translator = new QTranslator(qApp);
    translated = translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translated)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return translated;
}

} // namespace orlamo::ui
