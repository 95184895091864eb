// The main window's shared controls without the application state: SaveButton, MenuButton, the
// Gaussian blur and the frosted panel, the window buttons and title strip, the device area.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "fake_device_screen.h"
#include "pointer_input.h"
#include "presentation/device_area.h"
#include "presentation/device_screen.h"
#include "presentation/shared/blur_container.h"
#include "presentation/shared/button.h"
#include "presentation/shared/gaussian_blur.h"
#include "presentation/shared/menu_button.h"
#include "presentation/shared/save_button.h"
#include "presentation/shared/spinner.h"
#include "presentation/shared/title_strip.h"
#include "presentation/shared/window_buttons.h"

namespace veltrim {
namespace {

using testing::hover;

// A focus ring only for focus that came from the keyboard: the window handing the focus to its
// first control when activated shows none, and gives back the ring a control had.
TEST(FocusRingTest, ShownForKeyboardFocusOnly) {
    QWidget window;
    auto* first = new Button(QStringLiteral("First"), [] {}, true, &window);
    auto* second = new Button(QStringLiteral("Second"), [] {}, true, &window);
    second->move(0, 60);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QImage plain = first->grab().toImage();
    auto ringShown = [&] {
        EXPECT_TRUE(first->hasFocus());
        return first->grab().toImage() != plain;
    };

    const std::pair<Qt::FocusReason, bool> steps[] = {
        {Qt::ActiveWindowFocusReason, false}, {Qt::MouseFocusReason, false},
        {Qt::TabFocusReason, true},           {Qt::OtherFocusReason, false},
        {Qt::BacktabFocusReason, true},
    };
    for (const auto& [reason, shown] : steps) {
        second->setFocus(Qt::OtherFocusReason);
        first->setFocus(reason);
        EXPECT_EQ(ringShown(), shown) << "focus reason " << reason;
    }
    // Away with the window and back: the ring it had.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(first, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(first, &in);
    EXPECT_TRUE(ringShown());
}

TEST(SaveButtonTest, ADoublePressRunsTheActionOnceAndTheSpinnerShowsFor400Ms) {
    int taps = 0;
    SaveButton button(QStringLiteral("Set to default"), [&] { ++taps; });
    button.show();
    // Started before the busy time, so it never reads less than the button's own timer.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_TRUE(button.isLoading());
    EXPECT_TRUE(button.spinner()->isVisible());
    EXPECT_FALSE(button.button()->isVisible());
    EXPECT_EQ(button.spinner()->color().rgba(), 0xFFED2738u);
    EXPECT_EQ(button.spinner()->strokeWidth(), 4.0);
    // The second press falls on the spinner.
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button.isLoading(); }, 5000));
    // The clock started before the press: the spinner showed at least the busy time.
    EXPECT_GE(clock.elapsed(), SaveButton::kBusyMs - 20);
    EXPECT_TRUE(button.button()->isVisible());
    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_EQ(taps, 2);
}

TEST(MenuButtonTest, ColoursFollowSelectionThenHover) {
    struct Case {
        bool selected, hovered;
        QRgb container, iconContainer, icon, text;
    };
    const Case cases[] = {
        {true, false, 0xFFED2738, 0xFFED2738, 0xFFFFFFFF, 0xFFFFFFFF},
        {true, true, 0xFFED2738, 0xFFED2738, 0xFFFFFFFF, 0xFFFFFFFF},
        {false, true, 0xFF212427, 0xFFED2738, 0xFFFFFFFF, 0xFFFFFFFF},
        {false, false, 0xFF212427, 0xFF313436, 0xFFED2738, 0xFF70757B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.hovered);
        const auto colors = MenuButton::colorsFor(c.selected, c.hovered);
        EXPECT_EQ(colors.container, c.container);
        EXPECT_EQ(colors.iconContainer, c.iconContainer);
        EXPECT_EQ(colors.icon, c.icon);
        EXPECT_EQ(colors.text, c.text);
    }
}

TEST(MenuButtonTest, HoverShiftsTheChevronAndASelectedRowIsInert) {
    int taps = 0;
    MenuButton row(MenuButtonState::normal, Icon::mouse, QStringLiteral("Mouse"), [&] { ++taps; },
                   false);
    row.resize(224, MenuButton::kHeight);
    row.show();
    hover(row, true);
    EXPECT_TRUE(row.isHovered());
    // Settles at 4 px once the animation has run (however busy the machine).
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.chevronShift() == 4.0; }, 3000))
        << row.chevronShift();
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    hover(row, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.chevronShift() == 0.0; }, 3000))
        << row.chevronShift();

    MenuButton selected(MenuButtonState::normal, Icon::mouse, QStringLiteral("Mouse"),
                        [&] { ++taps; }, true);
    selected.resize(224, MenuButton::kHeight);
    hover(selected, true);
    EXPECT_FALSE(selected.isHovered());
    QTest::mouseClick(&selected, Qt::LeftButton);
    QTest::keyClick(&selected, Qt::Key_Space);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(selected.colors().container, 0xFFED2738u);
}

TEST(GaussianBlurTest, WeightsAreTheSampledGaussianSummingTo65536) {
    const auto weights = gaussianWeights(8.0);
    ASSERT_EQ(weights.size(), 49u);  // radius 3 sigma
    EXPECT_EQ(std::accumulate(weights.begin(), weights.end(), 0u), 65536u);
    // Symmetric, and one sigma out the weight is exp(-1/2) of the centre's.
    EXPECT_EQ(weights[24 - 8], weights[24 + 8]);
    EXPECT_NEAR(static_cast<double>(weights[24 + 8]) / weights[24], std::exp(-0.5), 0.01);
}

TEST(GaussianBlurTest, SpreadsAPointKeepsFlatAreasAndRepeatsTheEdges) {
    // A white dot on black: its blurred centre row follows the Gaussian's two passes.
    QImage image(101, 101, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    image.setPixel(50, 50, 0xFFFFFFFF);
    const QImage blurred = gaussianBlur(image, QRect(40, 50, 21, 1), 8.0);
    ASSERT_EQ(blurred.size(), QSize(21, 1));
    const int centre = qRed(blurred.pixel(10, 0));
    EXPECT_GT(centre, 0);
    EXPECT_LT(centre, 5);
    EXPECT_GT(centre, qRed(blurred.pixel(18, 0)));  // 8 px out: lower, by exp(-1/2)
    EXPECT_EQ(qRed(blurred.pixel(2, 0)), qRed(blurred.pixel(18, 0)));

    // Left half red, right half blue, read right at the left edge: flat red stays red, and the
    // pixels beyond the border are the edge's, so no dark rim comes in.
    QImage halves(60, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&halves);
    painter.fillRect(0, 0, 30, 20, QColor(200, 0, 0));
    painter.fillRect(30, 0, 30, 20, QColor(0, 0, 200));
    painter.end();
    const QImage edge = gaussianBlur(halves, QRect(0, 0, 2, 20), 8.0);
    EXPECT_EQ(edge.pixel(0, 0), QColor(200, 0, 0).rgb());
    EXPECT_EQ(edge.pixel(0, 19), QColor(200, 0, 0).rgb());
    // Near the boundary the colours mix.
    const QImage middle = gaussianBlur(halves, QRect(29, 10, 2, 1), 8.0);
    EXPECT_GT(qBlue(middle.pixel(0, 0)), 50);
    EXPECT_GT(qRed(middle.pixel(1, 0)), 50);
}

// The blur against its definition, computed plainly: a horizontal pass of the weights over
// edge-repeated pixels, each channel rounded, then the vertical pass over those. Random
// translucent pixels, areas inside, across and beyond the image's edges (one wider than the
// blur's column strips), several deviations.
TEST(GaussianBlurTest, EqualsTheTwoPassConvolutionEverywhere) {
    std::srand(7);
    QImage image(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = std::rand() % 256;
            const auto channel = [&] { return alpha == 0 ? 0 : std::rand() % (alpha + 1); };
            image.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
        }
    }
    const auto reference = [&](const QRect& area, double sigma) {
        const auto weights = gaussianWeights(sigma);
        const int radius = static_cast<int>(weights.size() / 2);
        const auto clampedPixel = [&](int x, int y) {
            return image.pixel(std::clamp(x, 0, image.width() - 1),
                               std::clamp(y, 0, image.height() - 1));
        };
        const auto weigh = [&](const auto& tap) {
            std::uint32_t sums[4] = {0x8000, 0x8000, 0x8000, 0x8000};
            for (int k = 0; k < static_cast<int>(weights.size()); ++k) {
                const QRgb pixel = tap(k - radius);
                sums[0] += qAlpha(pixel) * weights[k];
                sums[1] += qRed(pixel) * weights[k];
                sums[2] += qGreen(pixel) * weights[k];
                sums[3] += qBlue(pixel) * weights[k];
            }
            return qRgba(sums[1] >> 16, sums[2] >> 16, sums[3] >> 16, sums[0] >> 16);
        };
        QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const auto horizontal = [&](int dy) {
                    return weigh([&](int dx) {
                        return clampedPixel(area.left() + x + dx, area.top() + y + dy);
                    });
                };
                out.setPixel(x, y, weigh(horizontal));
            }
        }
        return out;
    };
    const std::vector<QRect> areas = {QRect(5, 4, 20, 10), QRect(-6, -3, 12, 9),
                                      QRect(30, 18, 15, 12), QRect(-10, -10, 60, 45),
                                      QRect(36, 0, 1, 23), QRect(-60, 2, 150, 4)};
    for (const double sigma : {8.0, 1.5, 0.0}) {
        for (const QRect& area : areas) {
            EXPECT_EQ(gaussianBlur(image, area, sigma), reference(area, sigma))
                << "sigma " << sigma << " area " << area.x() << "," << area.y() << " "
                << area.width() << "x" << area.height();
        }
    }
    // Opaque RGB32 is read as it is: the same result as from its premultiplied form.
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(gaussianBlur(opaque, areas[1], 8.0),
              gaussianBlur(opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied), areas[1],
                           8.0));
}

// The largest difference of the colour channels of two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Up to a deviation of 4 the whole image's blur is the exact one, cut where asked.
TEST(CoarseBlurTest, SmallDeviationsAreTheExactBlur) {
    std::srand(11);
    QImage image(90, 70, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
        }
    }
    for (const double sigma : {0.0, 1.5, 3.9}) {
        const CoarseBlur coarse(image, sigma);
        ASSERT_EQ(coarse.factor(), 1) << sigma;
        for (const QRect& area : {QRect(0, 0, 90, 70), QRect(7, 3, 64, 20), QRect(89, 69, 1, 1)}) {
            EXPECT_EQ(coarse.area(area), gaussianBlur(image, area, sigma))
                << "sigma " << sigma << " area " << area.x() << "," << area.y();
        }
    }
}

// Wider, it is read back from a reduced image: within a few levels of the exact blur across
// hard edges (a white square, a three-pixel line) and within one on a gradient like the
// backgrounds'; flat stays flat, and any area of it is that area of the whole.
TEST(CoarseBlurTest, WiderDeviationsStayCloseToTheExactBlur) {
    QImage edges(400, 300, QImage::Format_RGB32);
    edges.fill(Qt::black);
    QPainter painter(&edges);
    painter.fillRect(100, 50, 150, 120, Qt::white);
    painter.fillRect(40, 200, 320, 3, QColor(200, 30, 30));
    painter.end();
    QImage gradient(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        for (int x = 0; x < gradient.width(); ++x) {
            gradient.setPixel(x, y,
                              qRgb(0x15 + x * 40 / 400, 0x18 + y * 30 / 300, 0x1c + (x + y) / 20));
        }
    }
    // Clear of the borders, where the reduced image repeats its edge blocks, not pixels.
    const QRect inside(24, 24, 352, 252);
    for (const double sigma : {8.0, 12.0, 16.0}) {
        const CoarseBlur coarse(edges, sigma);
        EXPECT_GT(coarse.factor(), 1) << sigma;
        EXPECT_LE(largestDifference(coarse.area(inside), gaussianBlur(edges, inside, sigma)), 5)
            << sigma;
        EXPECT_LE(largestDifference(CoarseBlur(gradient, sigma).area(gradient.rect()),
                                    gaussianBlur(gradient, gradient.rect(), sigma)),
                  1)
            << sigma;
        const QImage whole = coarse.area(edges.rect());
        EXPECT_EQ(coarse.area(QRect(130, 90, 40, 30)), whole.copy(130, 90, 40, 30)) << sigma;
    }
    QImage flat(123, 77, QImage::Format_ARGB32_Premultiplied);
    flat.fill(qRgba(40, 60, 80, 255));
    const QImage blurred = CoarseBlur(flat, 8.0).area(QRect(-20, -20, 160, 120));
    for (const QPoint at : {QPoint(0, 0), QPoint(70, 50), QPoint(159, 119)}) {
        EXPECT_EQ(blurred.pixel(at), qRgba(40, 60, 80, 255)) << at.x() << "," << at.y();
    }
    EXPECT_TRUE(CoarseBlur().isNull());
    EXPECT_EQ(CoarseBlur().area(QRect(0, 0, 2, 2)).pixel(0, 0), 0u);
}

// A backdrop of one flat colour with a white square in its middle.
class FlatBackdrop : public Backdrop {
public:
    explicit FlatBackdrop(QWidget* surface) : _surface(surface) {}
    QWidget* surface() const override { return _surface; }
    QImage blurred(const QRect& area, double sigma) override {
        ++requests;
        QImage image(_surface->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0, 100, 0));
        return gaussianBlur(image, area, sigma);
    }
    int requests = 0;

private:
    QWidget* _surface;
};

TEST(GrainTest, FaintCentredTheSameForEveryChannelAndRepeatable) {
    // More pixels than the grain's period, in rows that are no multiple of four pixels.
    QImage image(301, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(0x20, 0x24, 0x28));
    QImage again = image;
    addGrain(image);
    addGrain(again);
    EXPECT_EQ(image, again) << "the same grain every time";

    double sum = 0, squares = 0;
    int largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int delta = qRed(pixel) - 0x20;
            ASSERT_EQ(qGreen(pixel) - 0x24, delta) << "grey grain, no tint";
            ASSERT_EQ(qBlue(pixel) - 0x28, delta);
            ASSERT_EQ(qAlpha(pixel), 255);
            sum += delta;
            squares += delta * delta;
            largest = std::max(largest, std::abs(delta));
        }
    }
    const double count = image.width() * image.height();
    const double mean = sum / count;
    EXPECT_NEAR(mean, 0.0, 0.05) << "no brighter or darker on average";
    EXPECT_NEAR(std::sqrt(squares / count - mean * mean), 1.4, 0.15);
    EXPECT_LE(largest, 4);

    // The grain follows the pixels row after row, whatever the image's width: one column of
    // the same pixels (grained one by one) takes the same grain as the wide image (four at a
    // time).
    QImage column(1, image.width() * image.height(), QImage::Format_ARGB32_Premultiplied);
    column.fill(qRgb(0x20, 0x24, 0x28));
    addGrain(column);
    for (int i = 0; i < column.height(); ++i) {
        ASSERT_EQ(column.pixel(0, i), image.pixel(i % image.width(), i / image.width())) << i;
    }

    // Kept within range at the ends of the scale, and within the alpha of translucent pixels.
    QImage ends(40, 50, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ends.height(); ++y) {
        for (int x = 0; x < ends.width(); ++x) {
            reinterpret_cast<QRgb*>(ends.scanLine(y))[x] = y < 20   ? qRgba(0, 0, 0, 255)
                                                           : y < 40 ? qRgba(255, 254, 255, 255)
                                                                    : qRgba(90, 88, 89, 90);
        }
    }
    addGrain(ends);
    for (int y = 0; y < ends.height(); ++y) {
        for (int x = 0; x < ends.width(); ++x) {
            // As stored: premultiplied.
            const QRgb pixel = reinterpret_cast<const QRgb*>(ends.constScanLine(y))[x];
            if (y < 20) {
                ASSERT_LE(qRed(pixel), 4);
            } else if (y < 40) {
                ASSERT_GE(qGreen(pixel), 250);
            }
            ASSERT_LE(std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}), qAlpha(pixel));
            ASSERT_EQ(qAlpha(pixel), y < 40 ? 255 : 90);
        }
    }
}

TEST(BlurContainerTest, TintsWhatLiesBehindAndClipsToItsCorners) {
    QWidget surface;
    surface.resize(300, 200);
    FlatBackdrop backdrop(&surface);
    auto* panel = new BlurContainer(BorderRadius{0, 16, 16, 0}, &surface);
    auto* child = new QWidget;
    child->setFixedSize(100, 80);
    panel->setChild(child);
    panel->setBackdrop(&backdrop);
    panel->adjustSize();
    panel->move(50, 50);
    EXPECT_EQ(panel->size(), QSize(100, 80));
    EXPECT_EQ(panel->tint().rgba(), 0x80313436u);

    QImage out(panel->size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    panel->render(&out, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_GE(backdrop.requests, 1);
    // The middle: green (0, 100, 0) under 0x80313436.
    const QColor middle = out.pixelColor(50, 40);
    EXPECT_NEAR(middle.red(), 0x31 / 2, 2);
    EXPECT_NEAR(middle.green(), (100 + 0x34) / 2, 2);
    // The rounded top-right corner is cut out; the square top-left one is not.
    EXPECT_EQ(qAlpha(out.pixel(99, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 255);
}

TEST(WindowButtonsTest, TheKitColoursAndActions) {
    const WindowButtonColors colors = _buttonColorData();
    EXPECT_EQ(colors.normal.alpha(), 0);
    EXPECT_EQ(colors.mouseOver.rgba(), 0x4070757Bu);
    EXPECT_EQ(colors.mouseDown.rgba(), 0xFFED2738u);
    EXPECT_EQ(colors.iconNormal.rgba(), 0xFFED2738u);
    EXPECT_EQ(colors.iconMouseOver.rgba(), 0xFFED2738u);
    EXPECT_FALSE(colors.iconMouseDown.has_value());

    static std::vector<std::string> calls;
    calls.clear();
    static const VeltrimWindowOperations fake = {
        [] { calls.push_back("move"); },     [] { calls.push_back("minimize"); },
        [] { calls.push_back("maximize"); }, [] { calls.push_back("close"); },
        [] { return false; },                [] { return 32; },
    };
    WindowFrame::setOperationsForTesting(&fake);
    WindowButtons buttons;
    buttons.show();
    EXPECT_EQ(buttons.height(), 32);
    // Left to right: minimise, maximise, close; the close button has the same colours.
    WindowButton* close = buttons.button(WindowButton::Kind::close);
    EXPECT_EQ(close->colors().mouseOver, colors.mouseOver);
    EXPECT_LT(buttons.button(WindowButton::Kind::minimize)->x(),
              buttons.button(WindowButton::Kind::maximize)->x());
    EXPECT_LT(buttons.button(WindowButton::Kind::maximize)->x(), close->x());
    hover(*close, true);
    EXPECT_EQ(close->backgroundColor().rgba(), 0x4070757Bu);
    for (const auto kind : {WindowButton::Kind::minimize, WindowButton::Kind::maximize,
                            WindowButton::Kind::close}) {
        QTest::mouseClick(buttons.button(kind), Qt::LeftButton);
    }
    // On the strip a click does nothing, a drag past the drag distance moves, a double click
    // maximises.
    TitleStrip strip;
    strip.resize(400, 32);
    strip.show();
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(100, 10));
    for (const int x : {101, 100 + QGuiApplication::styleHints()->startDragDistance()}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), strip.mapToGlobal(QPointF(x, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&strip, &move);
        EXPECT_EQ(calls.size(), x == 101 ? 3u : 4u) << "moved by " << x - 100;
    }
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(130, 10));
    QTest::mouseDClick(&strip, Qt::LeftButton, {}, QPoint(100, 10));
    WindowFrame::setOperationsForTesting(nullptr);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"minimize", "maximize", "close", "move", "maximize"}));
}

// Built before it is on screen (the start-up's first frame): no fade from nothing, the page is
// there at once.
TEST(DeviceAreaTest, APageSetBeforeTheAreaIsShownAppearsWithoutAFade) {
    DeviceArea::setFactoryForTesting([](const auto& peripheral, QWidget* parent) -> DeviceScreen* {
        return new testing::FakeDeviceScreen(peripheral->type(), parent);
    });
    DeviceArea area;
    area.resize(1144, 800);
    area.showPeripheral(orrisk::Peripheral::fromStrings("1:1", "Mouse A", "mouse"));
    EXPECT_FALSE(area.isFading());
    EXPECT_EQ(area.fadeProgress(), 1.0);
    area.show();
    ASSERT_TRUE(area.page());
    EXPECT_TRUE(area.page()->isVisible());
    EXPECT_EQ(area.page()->graphicsEffect(), nullptr);
    DeviceArea::setFactoryForTesting({});
}

// A page of one colour, to tell in a picture of the area which page shows, and how much of it.
// As the real pages, it paints nothing itself: its child (a panel) does.
class SolidPage : public testing::FakeDeviceScreen {
public:
    SolidPage(orrisk::PeripheralType kind, QWidget* parent)
        : FakeDeviceScreen(kind, parent), _panel(new QWidget(this)) {
        _panel->setAutoFillBackground(true);
        QPalette palette = _panel->palette();
        palette.setColor(QPalette::Window,
                         kind == orrisk::PeripheralType::mouse ? Qt::red : Qt::blue);
        _panel->setPalette(palette);
    }

protected:
    void resizeEvent(QResizeEvent*) override { _panel->setGeometry(rect()); }

private:
    QWidget* _panel;
};

// The fade starts from exactly what the area showed and ends on the new page; between the two
// both show through. No page carries an effect (an offscreen buffer each) at any point.
TEST(DeviceAreaTest, TheFadeGoesFromTheOldLookToTheNewPage) {
    DeviceArea::setFactoryForTesting([](const auto& peripheral, QWidget* parent) -> DeviceScreen* {
        return new SolidPage(peripheral->type(), parent);
    });
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.resize(400, 300);
    auto* area = new DeviceArea(&window);
    area->setGeometry(50, 50, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto centre = [&] { return window.grab().toImage().pixelColor(200, 150); };

    area->showPeripheral(orrisk::Peripheral::fromStrings("1:1", "Mouse A", "mouse"));
    EXPECT_EQ(centre(), QColor(Qt::black)) << "from the empty area: the background first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area->isFading(); }, 5000));
    EXPECT_EQ(centre(), QColor(Qt::red));

    area->showPeripheral(orrisk::Peripheral::fromStrings("2:1", "Keys", "keyboard"));
    ASSERT_TRUE(area->isFading());
    EXPECT_EQ(centre(), QColor(Qt::red)) << "the first step shows the old look whole";
    EXPECT_EQ(area->page()->graphicsEffect(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->fadeProgress() >= 0.25; }, 5000));
    if (area->fadeProgress() <= 0.75) {
        const QColor between = centre();
        EXPECT_GT(between.red(), 0);
        EXPECT_GT(between.blue(), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area->isFading(); }, 5000));
    EXPECT_EQ(centre(), QColor(Qt::blue));
    EXPECT_EQ(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2u)
        << "the two pages, nothing left over";
    DeviceArea::setFactoryForTesting({});
}

TEST(DeviceAreaTest, KeepsThePageForTheSameKindAndCrossFadesOnAnother) {
    int made = 0;
    DeviceArea::setFactoryForTesting([&](const auto& peripheral, QWidget* parent) -> DeviceScreen* {
        ++made;
        return new testing::FakeDeviceScreen(peripheral->type(), parent);
    });
    DeviceArea area;
    area.resize(1144, 800);
    area.show();
    const auto first = orrisk::Peripheral::fromStrings("1:1", "Mouse A", "mouse");
    const auto second = orrisk::Peripheral::fromStrings("1:2", "Mouse B", "mouse");
    const auto keyboard = orrisk::Peripheral::fromStrings("2:1", "Keys", "keyboard");

    area.showPeripheral(first);
    EXPECT_TRUE(area.isFading()) << "from the empty area";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.isFading(); }, 5000));
    auto* page = static_cast<testing::FakeDeviceScreen*>(area.page());

    area.showPeripheral(second);
    EXPECT_EQ(area.page(), page);
    EXPECT_EQ(page->shown, second);
    EXPECT_FALSE(area.isFading());
    EXPECT_EQ(made, 1);

    // Started before the fade, so it never reads less than the fade's own time.
    QElapsedTimer clock;
    clock.start();
    area.showPeripheral(keyboard);
    EXPECT_EQ(area.kind(), orrisk::PeripheralType::keyboard);
    EXPECT_TRUE(area.isFading());
    EXPECT_LT(area.fadeProgress(), 1.0);
    // The mouse page leaves the area at once (its look fades over the keyboard page): no click
    // reaches it.
    EXPECT_FALSE(area.rect().intersects(page->geometry()));
    QTest::qWait(DeviceArea::kFadeMs / 2);
    // Half way through (when the machine let the wait end before the fade could).
    if (clock.elapsed() < DeviceArea::kFadeMs - 50) {
        EXPECT_TRUE(area.isFading()) << "still fading half way through";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.isFading(); }, 5000));
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(area.page()->graphicsEffect(), nullptr);

    // Back to a mouse: the kept page, handed the new peripheral, fades in whole and clickable.
    const auto third = orrisk::Peripheral::fromStrings("1:3", "Mouse C", "mouse");
    area.showPeripheral(third);
    EXPECT_EQ(area.page(), page);
    EXPECT_EQ(page->shown, third);
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Kinds changing faster than the fade: each page ends either hidden or whole, none half faded.
    area.showPeripheral(keyboard);
    DeviceScreen* keyboardPage = area.page();
    area.showPeripheral(third);
    EXPECT_EQ(area.page(), page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.isFading(); }, 5000));
    EXPECT_FALSE(keyboardPage->isVisible());
    EXPECT_EQ(keyboardPage->graphicsEffect(), nullptr);
    EXPECT_FALSE(keyboardPage->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->graphicsEffect(), nullptr);
    EXPECT_EQ(made, 2);

    // No page for the kind (null) counts as the empty area.
    DeviceArea::setFactoryForTesting([](const auto&, QWidget*) { return nullptr; });
    area.showPeripheral(orrisk::Peripheral::fromStrings("3:1", "Phones", "headset"));
    EXPECT_EQ(area.page(), nullptr);
    EXPECT_TRUE(area.isFading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.isFading(); }, 5000));
    area.showPeripheral(nullptr);
    EXPECT_FALSE(area.isFading()) << "empty to empty";
    DeviceArea::setFactoryForTesting({});
}

}  // namespace
}  // namespace veltrim
