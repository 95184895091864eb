#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "focus_ring.h"

namespace veltrim {

// The text button of the screens ("Refresh", "New Profile", "Save"): a rounded accent box whose
// width follows the label. Reacts to hover and clicks only while enabled (QWidget's enabled state).
// Reached with Tab and pressed with Space or Enter; shows the hand cursor while enabled.
class Button : public QWidget {
    Q_OBJECT

public:
    explicit Button(QString text, std::function<void()> onTap, bool enabled = true,
                    QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    void setText(const QString& text);
    void setOnTap(std::function<void()> onTap);

    bool isHovered() const { return _isHovered; }
    // The fill for the current state: hovered 100 %, else enabled 80 %, else 50 % accent.
    QColor fillColor() const;

    // 64 + 6 px per character of the label.
    static int widthFor(const QString& text);
    static constexpr int kHeight = 40;
    static constexpr int kRadius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tap();
    void setHovered(bool hovered);

    QString _text;
    std::function<void()> _onTap;
    bool _isHovered = false;
    bool _pressed = false;
    ui::FocusRing _focusRing;
};

}  // namespace veltrim
