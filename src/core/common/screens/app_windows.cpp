#include "core/common/screens/app_windows.h"

#include "core/common/widgets/app_theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVBoxLayout>

namespace tarvola {

void applyApplicationLook()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    AppTheme::apply(*qApp);
}

std::unique_ptr<QWidget> createMainApp()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("mainApp"));
    window->setWindowTitle(QStringLiteral("Tarvola"));
    window->resize(1280, 800);
    new QVBoxLayout(window.get());
    return window;
}

std::unique_ptr<QWidget> createClientDisplayWindow(const QJsonObject &windowArguments)
{
    Q_UNUSED(windowArguments);
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("clientDisplay"));
    window->setWindowTitle(QStringLiteral("Affichage client"));
    return window;
}

} // namespace tarvola
