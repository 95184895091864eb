#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <exception>

namespace veltrim {

// A short message at the bottom of the device area that tells the user what went wrong (a device
// that did not take its settings, settings that could not be read, a profile not saved). It
// shows the latest few messages, stays for kShowMs after the last one, and goes at once on a
// click or Escape. It takes no focus from what the user is doing.
class Notice : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShowMs = 6000;
    static constexpr int kMaxLines = 3;
    static constexpr int kMaxWidth = 520;

    explicit Notice(QWidget* parent = nullptr);

    // Adds a message (the oldest goes beyond kMaxLines) and shows the notice again for kShowMs.
    void post(const QString& text);
    void dismiss();
    const QStringList& lines() const { return _lines; }
    QString text() const { return _lines.join(QLatin1Char('\n')); }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The notice was shown with new text (and may have changed its size): its owner places it.
    void posted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect _textRect(int width) const;

    QStringList _lines;
    QTimer _timer;
};

// Where the program's failures reach the user. The main screen registers its notice; without
// one (start-up, tests of other parts) a message goes to the log only.
namespace notices {

// The notice that post shows messages in; null unregisters (only the one registered).
void setNotice(Notice* notice);
void unsetNotice(Notice* notice);
// Writes the message to the log (standard error) and shows it in the registered notice.
void post(const QString& text);
// The user's text of a failure: the application's own message, or the error's text.
QString describe(std::exception_ptr error);
// A failure of an operation that nobody waits for: logged and shown.
void report(std::exception_ptr error);

}  // namespace notices

}  // namespace veltrim
