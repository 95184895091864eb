#include "dropdown_math.h"

#include <QStringList>
#include <algorithm>

namespace veltrim::ui {

QString capitalize(const QString& text) {
    if (text.size() < 2) return text.toUpper();
    QStringList pieces = text.split(QLatin1Char('_'));
    for (QString& piece : pieces) {
        piece = piece.trimmed();
        if (!piece.isEmpty()) piece[0] = piece[0].toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

QRectF dropdownMenuRect(QRectF button, int itemCount, int selectedIndex, double itemHeight,
                        double verticalPadding, QRectF window) {
    const double height = std::min(itemCount * itemHeight + 2 * verticalPadding, window.height());
    const int index = std::clamp(selectedIndex, 0, std::max(0, itemCount - 1));
    double top = button.center().y() - itemHeight / 2 - index * itemHeight - verticalPadding;
    top = std::clamp(top, window.top(), window.bottom() - height);
    return QRectF(button.left(), top, button.width(), height);
}

}  // namespace veltrim::ui
