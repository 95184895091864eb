#pragma once

#include <QWidget>
#include <memory>

class QLineEdit;

namespace veltrim::ui {

class VTTextController;

/// Single-line text input on a rounded field. Every edit goes into the owner's text holder,
/// which notifies the owner; text the owner puts in the holder is shown. The outline is
/// 0xFF313436 unless the field has the focus (accent then); only a click gives it the focus.
class VTTextField : public QWidget {
public:
    static constexpr int kPadding = 16;
    static constexpr double kRadius = 16;

    /// The holder is taken once, here, and kept for the field's lifetime.
    VTTextField(QString hint, std::shared_ptr<VTTextController> controller,
                QWidget* parent = nullptr);
    ~VTTextField() override;

    void setHint(const QString& hint);

    bool isFocused() const;
    /// The outline colour in use now.
    QColor outlineColor() const;
    /// The outline drawn while the field is not focused (and while it is disabled).
    static QColor _fadedBorder();
    QLineEdit* lineEdit() const { return _edit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _isObscured = false;
    std::shared_ptr<VTTextController> _controller;
    int _listenerToken = 0;
    QLineEdit* _edit;
    bool _watchingClicks = false;
};

}  // namespace veltrim::ui
