#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "overlay_layer.h"

class QScrollArea;

namespace veltrim::ui {

/// A modal popup over the whole window: a dimmed backdrop and a centred panel (radius 16, fill
/// 0xFF313436, padding 16) holding the content in a vertical scroll area. It closes on a click
/// on the backdrop, on Escape, or when the content asks (closeTopmost); there is no close button.
/// Tab and Shift+Tab move the focus among the content's controls only. When it closes, the
/// keyboard focus returns to the widget that opened it (`screen` of show()), with its focus ring
/// when the keyboard was used. Screen readers see a dialog named by the content's accessible
/// name (or its window title).
class VTPopup : public OverlayLayer {
public:
    static constexpr int kPadding = 16;
    static constexpr double kRadius = 16;
    /// Room kept clear between the panel and the window's edges.
    static constexpr int kInsetX = 40;
    static constexpr int kInsetY = 24;
    static constexpr double kElevation = 24;

    /// Opens a popup over screen's window showing content (the popup takes ownership).
    /// onClosed runs once, when the popup closes for whatever reason.
    static VTPopup* show(QWidget* screen, QWidget* content, std::function<void()> onClosed = {});
    /// Closes the topmost popup of the window that widget belongs to; false when none is open.
    static bool closeTopmost(QWidget* anyWidgetInWindow);

    /// Closes this popup; nothing else happens (the content saves nothing by itself).
    void dismiss();

    QWidget* content() const { return _content; }
    /// The panel's rectangle in the popup's (the window's) coordinates.
    QRect panelRect() const;
    QScrollArea* scrollArea() const { return _scroll; }

protected:
    void windowResized() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VTPopup(QWidget* screen, QWidget* content, std::function<void()> onClosed);
    void layoutPanel();

    QWidget* _content;
    QWidget* _panel;
    QScrollArea* _scroll;
    std::function<void()> _onClosed;
    QPointer<QWidget> _opener;
    bool _openedByKeyboard = false;
};

}  // namespace veltrim::ui
