#include "presentation/shared/button.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>

#include "pointer_input.h"

namespace veltrim {
namespace {

struct Label {
    const char* text;
    int width;
};

class ButtonWidthTest : public ::testing::TestWithParam<Label> {};

TEST_P(ButtonWidthTest, FollowsTheLabel) {
    const Label& label = GetParam();
    Button button(QString::fromUtf8(label.text), [] {});
    EXPECT_EQ(button.width(), label.width);
    EXPECT_EQ(button.height(), 40);
}

INSTANTIATE_TEST_SUITE_P(Labels, ButtonWidthTest,
                         ::testing::Values(Label{"Save", 88}, Label{"Refresh", 106},
                                           Label{"New Profile", 130}, Label{"", 64},
                                           // Characters, not bytes: "é" is two bytes in UTF-8.
                                           Label{"Caf\xC3\xA9", 88}));

TEST(ButtonTest, WidthFollowsANewLabel) {
    Button button(QStringLiteral("Save"), [] {});
    button.setText(QStringLiteral("New Profile"));
    EXPECT_EQ(button.width(), 130);
}

// Pointer input as the window system delivers it.
using testing::hover;

void click(QWidget& widget, QPointF releaseAt = QPointF(10, 10)) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                      widget.mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, widget.mapToGlobal(releaseAt),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

QRgb centreFill(Button& button) {
    // Rendered over transparency, just inside the top edge and away from the label.
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixel(button.width() / 2, 2);
}

TEST(ButtonTest, EnabledButtonHoversAndClicks) {
    int taps = 0;
    Button button(QStringLiteral("Refresh"), [&] { ++taps; });
    EXPECT_EQ(button.fillColor().rgba(), 0xCCED2738u);

    hover(button, true);
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.fillColor().rgba(), 0xFFED2738u);
    hover(button, false);
    EXPECT_FALSE(button.isHovered());
    EXPECT_EQ(button.fillColor().rgba(), 0xCCED2738u);

    click(button);
    EXPECT_EQ(taps, 1);
    // Released off the button: no click.
    click(button, QPointF(button.width() + 20, 10));
    EXPECT_EQ(taps, 1);
}

TEST(ButtonTest, DisabledButtonIgnoresHoverAndClicks) {
    int taps = 0;
    Button button(
        QStringLiteral("Save"), [&] { ++taps; }, false);
    EXPECT_EQ(button.fillColor().rgba(), 0x80ED2738u);
    hover(button, true);
    EXPECT_FALSE(button.isHovered());
    EXPECT_EQ(button.fillColor().rgba(), 0x80ED2738u);
    click(button);
    EXPECT_EQ(taps, 0);

    // Disabled while hovered: the hover flag keeps its value until enabled again.
    Button hovered(QStringLiteral("Save"), [&] { ++taps; });
    hover(hovered, true);
    hovered.setEnabled(false);
    // It never looks hovered while disabled ("Save" emptied from the keyboard under the pointer).
    EXPECT_EQ(hovered.fillColor().rgba(), 0x80ED2738u);
    EXPECT_NEAR(QColor::fromRgba(centreFill(hovered)).alpha(), 0x80, 2);
    hover(hovered, false);
    EXPECT_TRUE(hovered.isHovered());
    click(hovered);
    EXPECT_EQ(taps, 0);
    // Enabled again with the pointer elsewhere: not hovered.
    hovered.setEnabled(true);
    EXPECT_EQ(hovered.fillColor().rgba(), 0xCCED2738u);
}

TEST(ButtonTest, PaintsItsFill) {
    Button enabled(QStringLiteral("Refresh"), [] {});
    Button disabled(
        QStringLiteral("Refresh"), [] {}, false);
    const QColor enabledFill = QColor::fromRgba(centreFill(enabled));
    const QColor disabledFill = QColor::fromRgba(centreFill(disabled));
    // Drawn over nothing, the alpha is the fill's opacity.
    EXPECT_NEAR(enabledFill.alpha(), 0xCC, 2);
    EXPECT_NEAR(disabledFill.alpha(), 0x80, 2);
    EXPECT_EQ(QColor::fromRgba(centreFill(enabled)).toRgb().hue(), QColor(0xED, 0x27, 0x38).hue());
}

}  // namespace
}  // namespace veltrim
