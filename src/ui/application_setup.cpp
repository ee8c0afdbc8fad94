// Qt's Russian texts and the windows' font for the whole application.
#include "ui/application_setup.h"

#include "ui/widgets.h"

#include <QApplication>
#include <QFont>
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
