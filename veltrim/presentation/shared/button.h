#pragma once

#include <QString>
#include <functional>

#include "presentation/shared/clickable.h"

namespace veltrim {

// The text button of the screens ("Refresh", "New Profile", "Save"): a rounded accent box whose
// width follows the label. Reacts to hover and clicks only while enabled (QWidget's enabled state).
// Reached with Tab and pressed with Space or Enter (a held key's repeats go on to the parent);
// shows the hand cursor while enabled.
class Button : public Clickable {
    Q_OBJECT

public:
    explicit Button(QString text, std::function<void()> onTap, bool enabled = true,
                    QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    void setText(const QString& text);

    bool isHovered() const { return _isHovered; }
    // The fill for the current state: disabled 50 %, else hovered 100 %, else 80 % accent.
    QColor fillColor() const;

    // 64 + 6 px per character of the label.
    static int widthFor(const QString& text);
    static constexpr int kHeight = 40;
    static constexpr int kRadius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QString _text;
    bool _isHovered = false;
};

}  // namespace veltrim
