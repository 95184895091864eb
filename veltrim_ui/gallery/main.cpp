// The control kit's gallery: every control in its states on the application's background.
//
//   veltrim_gallery [--fonts <dir>] [--open overlay|overlay-discrete|dropdown|popup]
//                   [--screenshot <out.png>]
//
// --open opens a floating part after start, so that screenshots can show it.

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <memory>
#include <vector>

#include "color_box.h"
#include "fonts.h"
#include "palette.h"
#include "screenshot.h"
#include "vt_checkbox.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_discrete_color_picker.h"
#include "vt_dropdown.h"
#include "vt_log_slider.h"
#include "vt_popup.h"
#include "vt_slider.h"
#include "vt_text_controller.h"
#include "vt_text_field.h"

using namespace veltrim::ui;

namespace {

// One painted label: where it goes, its text, its TextStyle and its colour as a raw QRgb, which
// paintEvent turns into a QColor through palette::color at paint time.
struct Caption {
    QPoint at;
    QString text;
    TextStyle style;
    QRgb color;
};

// The gallery window itself: it paints only the background and the captions, while every control
// is a child widget placed at absolute coordinates by main. Child widgets draw over their parent,
// so a caption under a control is hidden by it.
class Gallery : public QWidget {
public:
    Gallery() { setWindowTitle(QStringLiteral("Veltrim control kit")); }

    // Only appends to the list and asks for no repaint, so it works because main adds every
    // caption before show(); a caption added after the window is visible would also need update().
    void caption(int x, int y, const QString& text, TextStyle style = TextStyle::body,
                 QRgb color = palette::kMuted) {
        _captions.push_back({QPoint(x, y), text, style, color});
    }

protected:
    // Captions are drawn in the order they were added, so where two overlap the later one is drawn
    // on top.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette::color(palette::kBackground));
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Caption& c : _captions) {
            drawStyledText(painter, c.at, c.text, c.style, palette::color(c.color));
        }
    }

private:
    std::vector<Caption> _captions;
};

// Eight colours shared by the discrete picker and the discrete overlay dot; kPalette[2] is the
// entry the discrete picker starts with marked.
const std::vector<QRgb> kPalette = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                    0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFFED2738};

// Builds an inclusive range by repeated addition, so step must be positive or the loop never ends,
// and from > to gives an empty list. For example, steps(0, 100, 25) gives 0, 25, 50, 75, 100, and
// steps(100, 26000, 100) gives 260 values.
std::vector<double> steps(double from, double to, double step) {
    std::vector<double> values;
    for (double v = from; v <= to; v += step) values.push_back(v);
    return values;
}

// Builds the content that the popup option hands to VTPopup::show; it has no parent of its own,
// and the field and checkbox are its children, so they live and go with it.
QWidget* makePopupContent() {
    auto* content = new QWidget;
    content->setFixedSize(360, 200);
    auto controller = std::make_shared<VTTextController>(QStringLiteral("Gaming"));
    auto* field = new VTTextField(QStringLiteral("Profile name"), controller, content);
    field->setGeometry(0, 40, 360, field->sizeHint().height());
    auto* check = new VTCheckbox(true, content);
    check->move(0, 130);
    return content;
}

}  // namespace

// Parses the options, loads fonts, lays out every sample control, shows the window, then queues
// the --open action and the screenshot before entering the event loop.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The default comes from the build-time VELTRIM_GALLERY_FONTS_DIR, so
    // parser.value(fontsOption) is never empty, even without --fonts.
    QCommandLineOption fontsOption(QStringLiteral("fonts"), QStringLiteral("Font directory."),
                                   QStringLiteral("dir"),
                                   QStringLiteral(VELTRIM_GALLERY_FONTS_DIR));
    // --open and --screenshot have no default, so value() gives an empty string when they are
    // absent.
    QCommandLineOption openOption(
        QStringLiteral("open"),
        QStringLiteral("Open overlay, overlay-discrete, dropdown or popup."),
        QStringLiteral("what"));
    QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                  QStringLiteral("Write the window to a PNG and quit."),
                                  QStringLiteral("png"));
    parser.addOptions({fontsOption, openOption, shotOption});
    // process() handles --help and rejects unknown options by exiting before any window is built.
    parser.process(app);
    // A failed font load only warns, and the gallery still opens.
    if (!loadFonts(parser.value(fontsOption))) {
        qWarning("gallery: some fonts did not load from %s", qPrintable(parser.value(fontsOption)));
    }

    // The gallery lives on main's stack, and every control below is created with &gallery as its
    // parent, so Qt deletes them with it after app.exec() returns.
    Gallery gallery;
    // Sized to hold the coordinates used below: the text fields reach x = 720 + 340 = 1060, and
    // the lowest caption sits at y = 704.
    gallery.resize(1100, 760);
    const QRgb white = palette::kWhite;

    // Sliders.
    gallery.caption(24, 24, QStringLiteral("SLIDER"), TextStyle::sectionTitle, white);
    gallery.caption(24, 52, QStringLiteral("horizontal, labels, 500 of 125/250/500/1000"));
    // The values are set before the initial value, so that 500 is one of the listed values. The
    // height comes from sizeHint only after labels are switched on, so the geometry fits the
    // configured slider.
    auto* labelled = new VTSlider(SliderAxis::horizontal, &gallery);
    labelled->setValues({125, 250, 500, 1000});
    labelled->setShowLabels(true);
    labelled->setInitialValue(500);
    labelled->setGeometry(24, 76, 360, labelled->sizeHint().height());

    gallery.caption(24, 136, QStringLiteral("horizontal, no labels, 30 of 0..100"));
    auto* plain = new VTSlider(SliderAxis::horizontal, &gallery);
    plain->setValues(steps(0, 100, 10));
    plain->setInitialValue(30);
    plain->setGeometry(24, 160, 360, plain->sizeHint().height());

    gallery.caption(24, 200, QStringLiteral("horizontal at its smallest and largest"));
    // The two sliders share one row, each 170 px wide, at x = 24 and x = 214; together with the 20
    // px gap they span the same 360 px as the sliders above. Only highest gets an initial value,
    // 100, the top of steps(0, 100, 10).
    auto* lowest = new VTSlider(SliderAxis::horizontal, &gallery);
    lowest->setValues(steps(0, 100, 10));
    lowest->setGeometry(24, 224, 170, lowest->sizeHint().height());
    auto* highest = new VTSlider(SliderAxis::horizontal, &gallery);
    highest->setValues(steps(0, 100, 10));
    highest->setInitialValue(100);
    highest->setGeometry(214, 224, 170, highest->sizeHint().height());

    gallery.caption(420, 24, QStringLiteral("LOG SLIDER"), TextStyle::sectionTitle, white);
    gallery.caption(420, 52, QStringLiteral("log, 208 px, 1600"));
    // 100 to 26000 by 100 gives 260 values. The width comes from the size hint, while the height
    // is fixed at the 208 px named in the caption.
    auto* log = new VTLogSlider(SliderAxis::vertical, &gallery);
    log->setValues(steps(100, 26000, 100));
    log->setInitialValue(1600);
    const int logWidth = log->sizeHint().width();
    log->setGeometry(440, 88, logWidth, 208);

    gallery.caption(560, 52, QStringLiteral("labels 0/50/100, 75"));
    auto* vertical = new VTSlider(SliderAxis::vertical, &gallery);
    vertical->setValues(steps(0, 100, 25));
    // Labels mark only 0, 50 and 100 of the five values 0, 25, 50, 75 and 100, so 75 is selected
    // but carries no label.
    vertical->setLabels(std::vector<double>{0, 50, 100});
    vertical->setShowLabels(true);
    vertical->setInitialValue(75);
    vertical->setGeometry(580, 88, vertical->sizeHint().width(), 208);

    // Colours.
    gallery.caption(24, 300, QStringLiteral("COLOURS"), TextStyle::sectionTitle, white);
    gallery.caption(24, 328, QStringLiteral("dot: idle, selected"));
    // Both dots have the same colour and differ only in setSelected, so the pair shows the
    // selection mark by itself, 40 px apart.
    auto* idle = new ColorBox(0xFFED2738, &gallery);
    idle->move(24, 352);
    auto* selected = new ColorBox(0xFFED2738, &gallery);
    selected->setSelected(true);
    selected->move(64, 352);

    gallery.caption(200, 328, QStringLiteral("discrete picker, third marked"));
    auto* discrete = new VTDiscreteColorPicker(kPalette, kPalette[2], &gallery);
    // The height is asked for the chosen width of 180, so the geometry matches however the picker
    // arranges its colours at that width.
    discrete->setGeometry(200, 352, 180, discrete->heightForWidth(180));

    gallery.caption(24, 440, QStringLiteral("continuous picker, 256 px, 0xFFED2738"));
    auto* continuous = new VTContinuousColorPicker(0xFFED2738, &gallery);
    continuous->setGeometry(24, 464, 256, continuous->sizeHint().height());
    // A second bar, 36 px below the first, started from a grey.
    auto* grey = new VTContinuousColorPicker(0xFF808080, &gallery);
    grey->setGeometry(24, 500, 256, grey->sizeHint().height());

    gallery.caption(420, 328, QStringLiteral("overlay dots: continuous, discrete"));
    // These two dots are what --open overlay and --open overlay-discrete open; only the second
    // gets the palette and discrete mode.
    auto* overlayContinuous = new VTColorPickerOverlay(0xFF00FF80, &gallery);
    overlayContinuous->move(560, 352);
    auto* overlayDiscrete = new VTColorPickerOverlay(0xFF0000FF, &gallery);
    overlayDiscrete->setColors(kPalette);
    overlayDiscrete->setDiscrete(true);
    overlayDiscrete->move(560, 400);

    // Dropdown and checkbox.
    gallery.caption(720, 24, QStringLiteral("DROPDOWN"), TextStyle::sectionTitle, white);
    // The starting choice "two_tone" is one of the four options passed in.
    auto* dropdown = new VTDropdown({QStringLiteral("solid"), QStringLiteral("two_tone"),
                                     QStringLiteral("RGB_wave"), QStringLiteral("breathing")},
                                    QStringLiteral("two_tone"), &gallery);
    dropdown->setGeometry(720, 52, 256, dropdown->sizeHint().height());

    gallery.caption(720, 130, QStringLiteral("CHECKBOX"), TextStyle::sectionTitle, white);
    // Each checkbox caption sits 24 px right of its box and 1 px lower.
    auto* checked = new VTCheckbox(true, &gallery);
    checked->move(720, 160);
    gallery.caption(744, 161, QStringLiteral("checked"), TextStyle::body, white);
    auto* unchecked = new VTCheckbox(false, &gallery);
    unchecked->move(840, 160);
    gallery.caption(864, 161, QStringLiteral("unchecked"), TextStyle::body, white);

    // Text fields.
    gallery.caption(720, 210, QStringLiteral("TEXT FIELD"), TextStyle::sectionTitle, white);
    // Each field gets its own controller: a default one for the empty field, and preset text for
    // the other two.
    auto emptyHolder = std::make_shared<VTTextController>();
    auto* empty = new VTTextField(QStringLiteral("Profile name"), emptyHolder, &gallery);
    empty->setGeometry(720, 238, 340, empty->sizeHint().height());
    auto filledHolder = std::make_shared<VTTextController>(QStringLiteral("Gaming"));
    auto* filled = new VTTextField(QStringLiteral("Profile name"), filledHolder, &gallery);
    // The fields are stacked 64 px apart, starting at y = 238.
    filled->setGeometry(720, 238 + 64, 340, filled->sizeHint().height());
    auto focusedHolder = std::make_shared<VTTextController>(QStringLiteral("Focused"));
    auto* focused = new VTTextField(QStringLiteral("Profile name"), focusedHolder, &gallery);
    focused->setGeometry(720, 238 + 128, 340, focused->sizeHint().height());

    // Text styles.
    gallery.caption(24, 560, QStringLiteral("TEXT STYLES"), TextStyle::sectionTitle, white);
    // The caption strings only describe the styles; the font actually drawn comes from the
    // TextStyle passed with each caption.
    gallery.caption(24, 590, QStringLiteral("Title style: Montserrat 20 bold"), TextStyle::title,
                    white);
    gallery.caption(24, 622, QStringLiteral("SECTION TITLE: MONTSERRAT 14 SEMI-BOLD"),
                    TextStyle::sectionTitle, white);
    gallery.caption(24, 648, QStringLiteral("Body text: Source Sans Pro 14 regular"),
                    TextStyle::body, white);
    gallery.caption(24, 672, QStringLiteral("Menu label: Source Sans Pro 16 semi-bold"),
                    TextStyle::menuLabel, white);
    gallery.caption(24, 704, QStringLiteral("Muted secondary text"), TextStyle::body,
                    palette::kMuted);

    // Shown before focus is set, so that the third field can actually take focus and appears
    // focused in screenshots.
    gallery.show();
    focused->lineEdit()->setFocus();

    // Read into a local before the lambda, which captures by reference. This stays valid because
    // main's locals outlive app.exec(), inside which the timer fires.
    const QString open = parser.value(openOption);
    // A zero timeout runs once the event loop starts, after the window has been shown. At most one
    // branch matches, and an empty or unknown --open value does nothing.
    QTimer::singleShot(0, &gallery, [&] {
        if (open == QLatin1String("overlay")) overlayContinuous->_showOverlay();
        if (open == QLatin1String("overlay-discrete")) overlayDiscrete->_showOverlay();
        if (open == QLatin1String("dropdown")) dropdown->openMenu();
        // The popup's content is built only when asked for, so it exists only in this mode.
        if (open == QLatin1String("popup")) VTPopup::show(&gallery, makePopupContent());
    });

    // An explicit --screenshot path takes precedence over whatever screenshotRequest returns.
    const QString shot =
        parser.isSet(shotOption) ? parser.value(shotOption) : screenshotRequest({});
    // The help text for --screenshot says the window is written to the PNG and the application
    // quits; app.exec() below is what runs the queued work.
    scheduleScreenshot(&gallery, shot);
    return app.exec();
}
