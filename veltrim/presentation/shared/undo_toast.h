#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "presentation/shared/clickable.h"

namespace veltrim {

// The toast's "Undo" or "Redo": accent text that Tab reaches, pressed with a click, Space or
// Enter.
class ToastAction : public Clickable {
    Q_OBJECT

public:
    explicit ToastAction(QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// A short notice at the bottom of the device area after each action that can be undone: what
// changed ("DPI stage 2: 800 -> 1600") with "Undo", and after an undo what was undone with
// "Redo". It stays kShowMs, and on while the pointer is over it or its action has the keyboard
// focus; Escape closes it. It takes no focus from what the user is doing, and a screen reader
// announces it.
class UndoToast : public QWidget {
    Q_OBJECT

public:
    enum class Offer { undo, redo };

    static constexpr int kShowMs = 4000;
    static constexpr int kMaxWidth = 420;
    static constexpr int kHeight = 40;

    explicit UndoToast(QWidget* parent = nullptr);

    // Shows `text` with the offer, for kShowMs from now.
    void post(const QString& text, Offer offer);
    void dismiss();

    const QString& text() const { return _text; }
    Offer offer() const { return _offer; }
    ToastAction* action() const { return _action; }
    // What the action does: undo or redo, as offered.
    void setOnAction(std::function<void(Offer)> onAction) { _onAction = std::move(onAction); }
    // The text as drawn, cut short where the toast's width does not hold it.
    QString shownText() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // Shown with new text (and perhaps a new size), or gone: its owner places it.
    void changed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void holdOrCountDown();
    QRect textRect() const;

    QString _text;
    Offer _offer = Offer::undo;
    ToastAction* _action;
    std::function<void(Offer)> _onAction;
    QTimer _timer;
};

// The undo history's news on screen: the main screen attaches its toast; each action, undo and
// redo is shown there, a step that had to be skipped in the failure notice.
namespace undo_toasts {

void attach(UndoToast* toast);
// Only the one attached.
void detach(UndoToast* toast);

}  // namespace undo_toasts

}  // namespace veltrim
