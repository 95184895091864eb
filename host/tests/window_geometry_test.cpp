#include "window_geometry.h"

#include <gtest/gtest.h>

namespace veltrim::host {
namespace {

struct ScaleCase {
    qreal scale;
    QSize size;
    QPoint origin;
};

TEST(WindowGeometryTest, ScalesSizeAndOriginByTheMonitorTruncatingFractions) {
    const ScaleCase cases[] = {
        {1.0, {1280, 720}, {10, 10}},
        {1.25, {1600, 900}, {12, 12}},
        {1.5, {1920, 1080}, {15, 15}},
        {1.75, {2240, 1260}, {17, 17}},
        {2.0, {2560, 1440}, {20, 20}},
        // 128 DPI: 1706.67 is cut to 1706, and 720 x (128 / 96) must not come out as 959.
        {128.0 / 96.0, {1706, 960}, {13, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(scaledSize(kInitialSizeAt96Dpi, c.scale), c.size);
        EXPECT_EQ(scaledPoint(kInitialOrigin, c.scale), c.origin);
    }
}

TEST(WindowGeometryTest, PhysicalPixelsBecomeLogicalOnTheTargetScreen) {
    EXPECT_EQ(physicalToLogical({1920, 1080}, 1.5), QSize(1280, 720));
    // Scaled on a 150 % monitor, shown on a 100 % one: the physical size is kept.
    EXPECT_EQ(physicalToLogical({1920, 1080}, 1.0), QSize(1920, 1080));
    EXPECT_EQ(physicalToLogical({1400, 800}, 1.25), QSize(1120, 640));
    EXPECT_EQ(physicalToLogical({1401, 801}, 2.0), QSize(701, 401));
}

TEST(WindowGeometryTest, CentresInTheWorkAreaAndKeepsAnOversizedWindowReachable) {
    // A work area that does not start at the origin (taskbar on the left, a second monitor).
    EXPECT_EQ(centredTopLeft(QRect(0, 0, 1920, 1040), {1280, 720}), QPoint(320, 160));
    EXPECT_EQ(centredTopLeft(QRect(1920, 40, 2560, 1400), {1280, 720}), QPoint(2560, 380));
    EXPECT_EQ(centredTopLeft(QRect(-1280, 0, 1280, 984), {1000, 700}), QPoint(-1140, 142));
    // Larger than the work area: the title strip must not end up above or left of it.
    EXPECT_EQ(centredTopLeft(QRect(0, 30, 800, 570), {1280, 720}), QPoint(0, 30));
    EXPECT_EQ(centredTopLeft(QRect(100, 0, 1920, 600), {1280, 720}), QPoint(420, 0));
}

TEST(WindowGeometryTest, FitsTheWindowIntoTheWorkArea) {
    const QRect workArea(0, 0, 1280, 690);  // 1920 x 1080 at 150 %, less the taskbar
    // Fits already: unchanged.
    EXPECT_EQ(fittedInWorkArea(workArea, QRect(100, 50, 933, 533)), QRect(100, 50, 933, 533));
    // Too large: bounded by the work area and moved into it.
    EXPECT_EQ(fittedInWorkArea(workArea, QRect(100, 50, 1400, 800)), QRect(0, 0, 1280, 690));
    // Fits in size but runs over the right and bottom edges: moved back in.
    EXPECT_EQ(fittedInWorkArea(workArea, QRect(600, 400, 933, 533)), QRect(347, 157, 933, 533));
    EXPECT_EQ(fittedInWorkArea(QRect(1920, 40, 2560, 1400), QRect(1800, 0, 1400, 800)),
              QRect(1920, 40, 1400, 800));
}

// The scale the whole window is drawn at: 1 where the work area holds 1400 x 800 layout pixels,
// else the largest that fits it (work areas in layout pixels, the taskbar taken off).
TEST(WindowGeometryTest, DrawsSmallerOnlyWhereTheMinimumDoesNotFit) {
    struct Case {
        const char* screen;
        QSize workArea;
        qreal scale;
    };
    const Case cases[] = {
        {"1920 x 1080 at 100 %", {1920, 1040}, 1.0},
        {"3840 x 2160 at 200 %", {1920, 1060}, 1.0},
        {"exactly the minimum", {1400, 800}, 1.0},
        {"1366 x 768 at 100 %", {1366, 728}, 728.0 / 800},
        {"1920 x 1080 at 150 %", {1280, 693}, 693.0 / 800},
        {"2560 x 1440 at 200 %", {1280, 700}, 700.0 / 800},
        {"wide and low", {1300, 900}, 1300.0 / 1400},
        {"1920 x 1080 at 175 % (narrow)", {1097, 594}, 594.0 / 800},
    };
    for (const Case& c : cases) {
        const qreal scale = fittingScale(c.workArea, kMinimumSizeAt96Dpi);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.screen;
        // At that scale the minimum fits, and it fills the work area along one side.
        EXPECT_LE(kMinimumSizeAt96Dpi.width() * scale, c.workArea.width() + 1e-9) << c.screen;
        EXPECT_LE(kMinimumSizeAt96Dpi.height() * scale, c.workArea.height() + 1e-9) << c.screen;
    }
}

struct EdgeCase {
    QPoint point;
    Qt::Edges edges;
    Qt::CursorShape cursor;
};

TEST(WindowGeometryTest, PointsNearTheBorderResizeTheirEdges) {
    const QSize window(400, 300);
    const EdgeCase cases[] = {
        {{200, 150}, {}, Qt::ArrowCursor},
        {{0, 150}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{7, 150}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{8, 150}, {}, Qt::ArrowCursor},
        {{399, 150}, Qt::RightEdge, Qt::SizeHorCursor},
        {{392, 150}, Qt::RightEdge, Qt::SizeHorCursor},
        {{391, 150}, {}, Qt::ArrowCursor},
        {{200, 0}, Qt::TopEdge, Qt::SizeVerCursor},
        {{200, 299}, Qt::BottomEdge, Qt::SizeVerCursor},
        {{2, 3}, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
        {{398, 297}, Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
        {{398, 1}, Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
        {{1, 298}, Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
        // Outside the window: nothing.
        {{-1, 150}, {}, Qt::ArrowCursor},
        {{400, 150}, {}, Qt::ArrowCursor},
        {{200, 300}, {}, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        const Qt::Edges edges = resizeEdgesAt(c.point, window, kResizeMargin);
        EXPECT_EQ(edges, c.edges);
        EXPECT_EQ(cursorForEdges(edges), c.cursor);
    }
}

TEST(WindowGeometryTest, AWindowNarrowerThanTwoMarginsResizesOnlyTheNearerEdge) {
    EXPECT_EQ(resizeEdgesAt({2, 5}, {12, 12}, kResizeMargin), Qt::LeftEdge | Qt::TopEdge);
    EXPECT_EQ(resizeEdgesAt({9, 10}, {12, 12}, kResizeMargin), Qt::RightEdge | Qt::BottomEdge);
}

}  // namespace
}  // namespace veltrim::host
