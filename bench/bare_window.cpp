// A bare Qt Widgets window of the program's first size that quits after its first frame: the
// baseline against which the program's start-up time and memory are measured.
//
//   bare_window                    the plain window
//   bare_window --text             with one line of text in the default font (the font system)
//   bare_window --floor <dir>      the floor of this look: the first background image scaled to
//                                  cover the window and one line in one of our faces, both read
//                                  from the runtime's resource directory <dir>
//                                  (build/<preset>/runtime/data/resources)
//   --size <w>x<h>                 another window size (the program's first size, 1280 x 720, by
//                                  default; its size once started is 1400 x 800)
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>

namespace {

// The first frame is on screen once the first expose has been handled (painted and flushed);
// the queued quit runs right after that, as the program's after-first-frame action does.
class FirstFrameQuit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !_queued) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                _queued = true;
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _queued = false;
};

// What any program with this look draws on its first frame, done the plain way: decode the image,
// scale it to cover the window (aspect kept, the middle cut out), draw it and one line of text.
class FloorWindow : public QWidget {
public:
    FloorWindow(QString image, QFont font) : _image(std::move(image)), _font(std::move(font)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (_cover.size() != size()) {
            const QImage scaled = QImage(_image).scaled(size(), Qt::KeepAspectRatioByExpanding,
                                                        Qt::SmoothTransformation);
            _cover = scaled.copy((scaled.width() - width()) / 2, (scaled.height() - height()) / 2,
                                 width(), height());
        }
        painter.drawImage(0, 0, _cover);
        painter.setFont(_font);
        painter.setPen(Qt::white);
        painter.drawText(16, height() - 16, QStringLiteral("No devices :("));
    }

private:
    QString _image;
    QFont _font;
    QImage _cover;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<QWidget> window;
    const qsizetype floor = arguments.indexOf(QStringLiteral("--floor"));
    if (floor >= 0) {
        if (floor + 1 >= arguments.size()) {
            std::fprintf(stderr, "bare_window: --floor needs the resource directory\n");
            return 2;
        }
        const QString resources = arguments.at(floor + 1);
        const QString image = resources + QStringLiteral("/assets/images/background.png");
        const int id = QFontDatabase::addApplicationFont(
            resources + QStringLiteral("/assets/fonts/Montserrat_600SemiBold.ttf"));
        if (id < 0 || !QImageReader(image).canRead()) {
            std::fprintf(stderr, "bare_window: no image or font under %s\n", qPrintable(resources));
            return 2;
        }
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setWeight(QFont::DemiBold);
        font.setPixelSize(14);
        window = std::make_unique<FloorWindow>(image, font);
    } else {
        window = std::make_unique<QWidget>();
        if (arguments.contains(QStringLiteral("--text"))) {
            new QLabel(QStringLiteral("No devices :("), window.get());
        }
    }
    QSize size(1280, 720);
    const qsizetype sizeAt = arguments.indexOf(QStringLiteral("--size"));
    if (sizeAt >= 0) {
        const QStringList parts = arguments.value(sizeAt + 1).split(QLatin1Char('x'));
        size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
        if (size.isEmpty()) {
            std::fprintf(stderr, "bare_window: --size needs <width>x<height>\n");
            return 2;
        }
    }
    window->setWindowTitle(QStringLiteral("Bare window"));
    window->resize(size);
    window->winId();  // creates the native window, so its QWindow exists before the first expose
    FirstFrameQuit quitter;
    window->windowHandle()->installEventFilter(&quitter);
    window->show();
    return QApplication::exec();
}
