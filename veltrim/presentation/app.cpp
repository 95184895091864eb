/*
 * Builds the root widget: it names it, titles the window, and fills it with a MainScreen that is
 * given the start-up error text.
 */
#include "presentation/app.h"

#include <QVBoxLayout>

#include "presentation/main_screen.h"

namespace veltrim {

App::App(std::optional<QString> errorText, QWidget* parent)
    : QWidget(parent), _errorText(std::move(errorText)) {
    setObjectName(QStringLiteral("app"));
    setWindowTitle(QStringLiteral("Veltrim"));
    auto* layout = new QVBoxLayout(this);
    // Without margins or spacing, the main screen covers the whole window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _mainScreen = new MainScreen(_errorText, this);
    layout->addWidget(_mainScreen);
}

}  // namespace veltrim
