/*
 * Walks a widget tree to list Tab stops and links a list of widgets into the focus chain. collect
 * visits widgets depth first, its layout's widgets before its other children, and skips hidden
 * subtrees. chainTabOrder then links each neighbouring pair with QWidget::setTabOrder.
 */
#include "presentation/shared/tab_order.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace veltrim {

namespace {

// Spacers have neither a widget nor a layout and are passed over; nested layouts are flattened in
// place.
void layoutWidgets(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            out.push_back(widget);
        } else if (QLayout* inner = item->layout()) {
            layoutWidgets(inner, out);
        }
    }
}

void collect(QWidget* widget, std::vector<QWidget*>& out) {
    if (widget->isHidden()) return;
    // A widget that hands its focus on is reached through the one it hands it to.
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->focusProxy() == nullptr) {
        out.push_back(widget);
    }
    std::vector<QWidget*> children;
    if (QLayout* layout = widget->layout()) layoutWidgets(layout, children);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow()) continue;
        if (std::find(children.begin(), children.end(), child) == children.end()) {
            children.push_back(child);
        }
    }
    for (QWidget* child : children) {
        // A layout can list a widget parented elsewhere; only direct children are walked from
        // here.
        if (child->parentWidget() == widget) collect(child, out);
    }
}

}  // namespace

std::vector<QWidget*> tabStops(QWidget* root) {
    std::vector<QWidget*> stops;
    if (root != nullptr) collect(root, stops);
    return stops;
}

void chainTabOrder(const std::vector<QWidget*>& widgets) {
    // Fewer than two widgets make no call.
    for (std::size_t i = 1; i < widgets.size(); ++i) {
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    }
}

}  // namespace veltrim
