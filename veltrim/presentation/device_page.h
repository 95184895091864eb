#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "domain/peripherals/configuration.h"

class QPainter;
#include "domain/peripherals/peripheral.h"
#include "domain/peripherals/rgb/peripheral_rgb_options.h"
#include "presentation/device_screen.h"
#include "slot_placement.h"
#include "utils/async/task.h"

class QBoxLayout;
class QVBoxLayout;

namespace veltrim::ui {
class VTSlider;
class VTDropdown;
}  // namespace veltrim::ui

// Pieces shared by the mouse, keyboard and headset pages.
namespace veltrim::device_page {

// Room around a panel's content for what its controls draw past their slots (slider thumbs and
// labels at the ends of a track, a picker's thumb): the panel widget is this much larger than its
// content on every side, so nothing is clipped.
inline constexpr int kOverhang = 40;
// Width of a side column, including its margin from the page's edge.
inline constexpr int kSideColumnWidth = 360;
inline constexpr int kSideMargin = 64;
// Gap between a section title and its control, and between sections.
inline constexpr int kTitleGap = 12;
inline constexpr int kSectionGap = 28;

// The page's `update`: the manager corrects and sets the configuration at once and writes it
// 100 ms later; once written, the change is recorded in the selected profile (not waited for).
// The change is one step of the undo history.
// Holds only the peripheral, so the page may go away meanwhile. A failure ends this operation:
// it reaches the task's error reporter and the program runs on.
orrisk::Task<void> updateDevice(std::shared_ptr<orrisk::Peripheral> peripheral,
                                std::shared_ptr<const orrisk::Configuration> configuration);

// <executable dir>/data/resources/assets/images/<fileName>: the runtime layout's images.
QString imagePath(const QString& fileName);

// White text in a section title style ("Montserrat" 14 px semi-bold) or the title style
// ("Montserrat" 20 px bold).
QLabel* makeSectionTitle(const QString& text, QWidget* parent);
QLabel* makeTitle(const QString& text, QWidget* parent);

// A section-title label that may be wider than the slot its layout gives it: the text runs on
// past the slot's right end instead of being cut (the headset's channel volume texts in their
// 132 px columns). Call refit() after changing the text.
class OverhangLabel : public QLabel {
public:
    OverhangLabel(const QString& text, QWidget* parent);
    void refit();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    QMargins overhang() const;
    ui::SlotPlacement _placement{this};
};

// The device's picture: a PNG drawn at 2x (assets/images/<name>, sharp at 200 %) with a 1x
// rendition beside it (assets/images/1x/<name>), shown at half the 2x pixel size, centred in its
// widget and scaled down, never up, to fit the area the page allows. It is decoded at the pixels
// the screen shows it with, on the image thread from when it is to be shown, taken when first
// painted, and given back while hidden.
class DevicePicture : public QWidget {
public:
    explicit DevicePicture(QWidget* parent = nullptr);

    // "assets/images/mouse.png" and the like; reads the size from the file's header in the
    // runtime layout and decodes it at the next paint.
    void setImage(const QString& relativePath);
    const QString& image() const { return _image; }
    bool isLoaded() const { return !_pixmap.isNull(); }
    // The pixel size of the decoded picture (empty when none is).
    QSize loadedPixelSize() const { return _pixmap.size(); }
    // The rendition a screen of `ratio` device pixels to a pixel decodes: the 1x one up to
    // 100 %, the 2x one above.
    static QString renditionFor(const QString& relativePath, qreal ratio);
    // The picture's size at 100 % before any fitting.
    QSizeF naturalSize() const;
    // Where the picture is centred and which box it must fit in, in widget coordinates.
    void setPlacement(QPointF centre, QSizeF fit);
    // The rectangle the picture is drawn in.
    QRectF drawnRect() const;
    // Draws the decoded picture with `painter` as if the widget's top left were at `offset`;
    // nothing when it is not decoded.
    void paintOnto(QPainter& painter, QPoint offset) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The picture decoded ahead on the image thread, for a screen of `ratio`.
    struct Preparation {
        qreal ratio = 0;
        std::future<QImage> decoded;
    };

    // The device pixel ratio decoded for: the screen's, at most the 2x rendition's.
    qreal decodedRatio() const;
    // The files to decode at `ratio`, the better first, and the pixels to decode them at.
    QStringList files(qreal ratio) const;
    QSize shownPixels(qreal ratio) const;
    void prepare();
    void load();
    void release();

    QString _image;
    std::optional<Preparation> _preparation;
    QPixmap _pixmap;
    qreal _loadedRatio = 0;  // the device pixel ratio decoded for; 0 until decoded
    QSize _pixelSize;  // of the 2x rendition, from the file's header, known before decoding
    QPointF _centre;
    QSizeF _fit;
};

// What the three pages share: the picture behind the panels, and laying the panels out again
// whenever the page's size or a panel's content changes.
class DevicePage : public DeviceScreen {
public:
    explicit DevicePage(QWidget* parent);

    DevicePicture* picture() const { return _picture; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Places the panels and the picture in the page's current size.
    virtual void layoutPanels() = 0;
    // A side column: at most 360 px, including its 64 px margin from the page's edge.
    int sideColumnWidth() const;

private:
    DevicePicture* _picture;
};

// A section title above a labelled horizontal slider: brightness, speed, polling rate. Both are
// children of the panel, laid out in a layout of their own inside the panel's layout (an
// intermediate widget would clip the slider's overhang), `topGap` below what comes before.
// Hidden, gap included, when there is nothing to choose.
class SliderSection {
public:
    SliderSection(const QString& title, QWidget* panel, QBoxLayout* layout, int topGap,
                  Qt::Alignment titleAlignment = Qt::AlignLeft);

    // Rebuild: the values (empty hides the section) and the value shown.
    void set(const std::vector<std::int64_t>& values, std::optional<std::int64_t> current);
    void setOnChangeEnd(std::function<void(std::int64_t)> onChangeEnd);
    // The gap above the section (none when it is the first thing shown in its column).
    void setTopGap(int gap);
    ui::VTSlider* slider() const { return _slider; }
    QLabel* title() const { return _title; }

private:
    QLabel* _title;
    ui::VTSlider* _slider;
    QVBoxLayout* _section;
    int _topGap;
};

// The lighting mode dropdown, 256 px wide, created afresh whenever its identity key (the stored
// mode) changes, so that it shows an outside change such as another profile's mode. It sits at
// `index` of `layout`.
class ModeDropdown {
public:
    ModeDropdown(QWidget* panel, QBoxLayout* layout, int index);

    void set(const std::vector<std::string>& modes, const std::string& mode,
             std::function<void(const std::string&)> onSelected);
    ui::VTDropdown* dropdown() const { return _dropdown; }

private:
    QWidget* _panel;
    QBoxLayout* _layout;
    int _index;
    ui::VTDropdown* _dropdown = nullptr;
    std::optional<std::string> _key;
};

// Colours: the model keeps ARGB in 64-bit integers, the controls 32-bit QRgb.
inline QRgb toRgb(std::int64_t color) {
    return static_cast<QRgb>(static_cast<std::uint64_t>(color) & 0xFFFFFFFFu);
}
inline std::int64_t fromRgb(QRgb color) {
    return static_cast<std::int64_t>(color);
}

// The names of the offered lighting modes, in the device's order: the mode dropdown's options.
std::vector<std::string> modeNames(const orrisk::PeripheralRGBOptions& options);

// min, min + step, ... up to the last not above max (empty when max is below min); RangeError
// naming `what` for a range the device library cannot take. `step` must be positive.
std::vector<std::int64_t> steppedRange(std::int64_t min, std::int64_t max, std::int64_t step,
                                       const std::string& what);
// A slider's value as an integer: rounded, and held within the 64-bit range.
std::int64_t toInteger(double value);

// Integer lists for the sliders, which take doubles.
std::vector<double> toSliderValues(const std::vector<std::int64_t>& values);

// The height a panel's layout asks for at a width (its text wraps nowhere, but colour palettes do).
int panelHeight(QWidget* panel, int width);

// Tab goes through the controls in this order (the order they are seen in, not made in).
void chainTabOrder(const std::vector<QWidget*>& widgets);

// A new vertical layout added to `layout`, `topGap` below what comes before it.
QVBoxLayout* addSection(QBoxLayout* layout, int topGap, int spacing = kTitleGap);
// Shows or hides a section's widgets, and its gap with them.
void showSection(QVBoxLayout* section, int topGap, bool shown);

}  // namespace veltrim::device_page
