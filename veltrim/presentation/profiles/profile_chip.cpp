/*
 * Draws one profile as a clickable chip: a rounded box with the name, and, while the pointer is
 * over it and the profile is not locked, an edit badge overlapping its top-right corner. Mouse
 * moves drive the hover flag, which in turn decides whether the badge exists for hit tests,
 * tooltips, presses and painting. A press records which target it hit, and the release runs that
 * target's action only if it ends on the same target. refreshFlags derives the selected, supported
 * and automatic flags from AppState and the given selection. The free functions
 * applyAndSelectProfile and chooseProfile are what a chip click finally runs.
 */
#include "presentation/profiles/profile_chip.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "application/profile_switcher.h"
#include "application/user_changes.h"
#include "fonts.h"
#include "palette.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/shared/icons.h"
#include "vt_popup.h"

namespace veltrim {

namespace {
// Corner radius of the chip's box outline.
constexpr qreal kRadius = 16;
constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 4;
// Side of the pencil icon centred in the badge.
constexpr int kPencilSize = 14;
// Side of the automatic-choice icon at the left of the box; nameRect reserves this plus 2 px on
// each side.
constexpr int kMarkSize = 12;
const char* const kAutomaticTip = "Chosen automatically for the program in front";
}  // namespace

// The Clickable callback is the keyboard activation; mouse clicks do not use it, because
// mouseReleaseEvent runs its own actions.
ProfileChip::ProfileChip(std::shared_ptr<orrisk::Profile> profile, bool isSelected, QWidget* parent)
    : Clickable([this] { chooseProfile(_profile); }, parent),
      _profile(std::move(profile)),
      _isSelectedProperty(isSelected) {
    setKeyRepeat(KeyRepeat::swallow);
    // The hand only over the box and the badge, while hovered.
    unsetCursor();
    // 132 x 44: the 40 px box sits 4 px lower, and the badge reaches 4 px past its right edge.
    setFixedSize(kWidth + kBadgeOverhang, kHeight + kBadgeOverhang);
    // Needed so mouseMoveEvent arrives without a button held; hover, the cursor and the badge all
    // depend on it.
    setMouseTracking(true);
    setAccessibleName(QString::fromStdString(_profile->name()));
    // The flags start false, so this only repaints and notifies when the initial state differs
    // from that.
    refreshFlags();
}

void ProfileChip::addAccessibleState(QAccessible::State& state) const {
    state.selectable = true;
    state.selected = _isSelected;
}

void ProfileChip::pressBadge() {
    // A locked profile has no editor, just as it never shows a badge.
    if (!_profile->isLocked()) runReported([this] { openEditor(); });
}

QRectF ProfileChip::nameRect() const {
    // Example: box 128 x 40 at y 4 gives a content area of x 8 to 120 (112 wide); with the
    // automatic mark it shrinks by 14 on each side to 84.
    QRectF content = QRectF(boxRect()).adjusted(kHorizontalPadding, kVerticalPadding,
                                                -kHorizontalPadding, -kVerticalPadding);
    // Room for the mark of an automatic choice, on both sides so that the name stays centred.
    if (_chosenAutomatically) content.adjust(kMarkSize + 2, 0, -(kMarkSize + 2), 0);
    return content;
}

QString ProfileChip::shownName() const {
    // Elided with the same font and width that paintEvent draws with, so comparing the result to
    // the full name tells whether the chip cut it short.
    return QFontMetricsF(ui::bodyFont())
        .elidedText(QString::fromStdString(_profile->name()), Qt::ElideRight, nameRect().width());
}

bool ProfileChip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString name = QString::fromStdString(_profile->name());
        QString tip;
        // The badge is checked first because it overlaps the box (x 108 to 127, y 4 to 23); over
        // that overlap the badge's tip wins.
        if (badgeVisible() && badgeRect().contains(help->pos())) {
            tip = QStringLiteral("Edit %1").arg(name);
        } else if (boxRect().contains(help->pos()) && shownName() != name) {
            tip = name;
        }
        const bool onBadge = badgeVisible() && badgeRect().contains(help->pos());
        // The automatic note is added below any name tip, but never over the badge.
        if (_chosenAutomatically && boxRect().contains(help->pos()) && !onBadge) {
            tip = tip.isEmpty() ? QString::fromLatin1(kAutomaticTip)
                                : tip + QLatin1Char('\n') + QString::fromLatin1(kAutomaticTip);
        }
        // With no text, any open tip is hidden and the event is still consumed, so the base class
        // shows no static tooltip.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this,
                               badgeVisible() ? badgeRect() : boxRect());
        }
        return true;
    }
    return Clickable::event(event);
}

QRect ProfileChip::boxRect() {
    // x 0, y 4, 128 x 40: below the 4 px reserved for the badge.
    return {0, kBadgeOverhang, kWidth, kHeight};
}

QRect ProfileChip::badgeRect() {
    // x 108, y 0, 24 x 24: the top-right corner of the widget, overlapping the box by 20 x 20.
    return {kWidth + kBadgeOverhang - kBadgeSize, 0, kBadgeSize, kBadgeSize};
}

void ProfileChip::setProperties(std::shared_ptr<orrisk::Profile> profile, bool isSelected) {
    // Only a name change needs a repaint here: refreshFlags may return early, and it repaints only
    // when a flag changed.
    if (profile->name() != _profile->name()) {
        setAccessibleName(QString::fromStdString(profile->name()));
        update();
    }
    _profile = std::move(profile);
    _isSelectedProperty = isSelected;
    refreshFlags();
}

void ProfileChip::refreshFlags() {
    // With no selected peripheral, every chip shows its name greyed.
    const auto peripheral = AppState::instance().selectedPeripheral();
    const bool supportsCurrent = peripheral != nullptr && _profile->supports(*peripheral);
    // Only the selected chip can show the automatic mark.
    const bool automatically = _isSelectedProperty && AppState::instance().selectedAutomatically();
    // Nothing changed: no repaint and no accessibility event.
    if (_isSelected == _isSelectedProperty && _supportsCurrent == supportsCurrent &&
        _chosenAutomatically == automatically) {
        return;
    }
    const bool selectionChanged = _isSelected != _isSelectedProperty;
    _isSelected = _isSelectedProperty;
    _supportsCurrent = supportsCurrent;
    if (_chosenAutomatically != automatically) {
        _chosenAutomatically = automatically;
        setAccessibleDescription(automatically ? QString::fromLatin1(kAutomaticTip) : QString());
    }
    update();
    // Screen readers hear only a change of selection, and only while an accessibility client is
    // active.
    if (selectionChanged && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QColor ProfileChip::outlineColor() const {
    // Selection outranks hover: a selected chip keeps the accent outline while hovered.
    if (_isSelected) return ui::palette::color(ui::palette::kAccent);
    return ui::palette::color(_isHovered ? ui::palette::kWhite : ui::palette::kMuted);
}

QColor ProfileChip::nameColor() const {
    return ui::palette::color(_supportsCurrent ? ui::palette::kWhite : ui::palette::kMuted);
}

bool ProfileChip::hits(QPoint position) const {
    // The badge counts only while visible, so a pointer first entering at the badge's overhang (x
    // 128 to 131 or y 0 to 3) does not hover the chip, but it keeps the hover once the box was
    // entered.
    return boxRect().contains(position) || (badgeVisible() && badgeRect().contains(position));
}

void ProfileChip::setHovered(bool hovered) {
    if (hovered == _isHovered) return;
    _isHovered = hovered;
    // The cursor shows a hand only while the pointer is over a target, never over the widget's
    // empty margin.
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ProfileChip::mouseMoveEvent(QMouseEvent* event) {
    setHovered(hits(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void ProfileChip::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void ProfileChip::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    _press = Press::none;
    // Only the left button starts a press; the badge is tested first because it overlaps the box.
    if (event->button() == Qt::LeftButton) {
        if (badgeVisible() && badgeRect().contains(position)) {
            _press = Press::badge;
        } else if (boxRect().contains(position)) {
            _press = Press::chip;
        }
    }
    // Presses beside the box and the badge go on to the parent.
    if (_press == Press::none) return QWidget::mousePressEvent(event);
    event->accept();
}

void ProfileChip::mouseReleaseEvent(QMouseEvent* event) {
    const Press press = _press;
    // Cleared before anything else, so a stale press never carries over to a later release.
    _press = Press::none;
    if (press == Press::none || event->button() != Qt::LeftButton) {
        return QWidget::mouseReleaseEvent(event);
    }
    event->accept();
    const QPoint position = event->position().toPoint();
    // The badge runs only its own action.
    if (press == Press::badge && badgeVisible() && badgeRect().contains(position)) {
        runReported([this] { openEditor(); });
    } else if (press == Press::chip && boxRect().contains(position) &&
               !(badgeVisible() && badgeRect().contains(position))) {
        runReported([this] { chooseProfile(_profile); });
    }
}

void ProfileChip::keyPressEvent(QKeyEvent* event) {
    // The keyboard's way to the edit badge.
    if ((event->key() == Qt::Key_E || event->key() == Qt::Key_F2) && !_profile->isLocked()) {
        event->accept();
        runReported([this] { openEditor(); });
        return;
    }
    // Other keys go to Clickable, which handles activation and key repeat.
    Clickable::keyPressEvent(event);
}

void applyAndSelectProfile(std::shared_ptr<orrisk::Profile> profile, ProfileChoice choice) {
    // Both at once, waiting for nothing: the writes run later, the selection notifies now.
    if (orrisk::peripheralsManager != nullptr) {
        const auto& connected = AppState::instance().peripherals();
        // handChoiceBack, like automatic, writes only the differing part when the connected
        // devices are known; only automatic marks the selection.
        if (choice == ProfileChoice::byHand || connected == nullptr) {
            orrisk::peripheralsManager->applyProfile(*profile);
        } else {
            orrisk::peripheralsManager->applyProfile(*differingPart(*profile, *connected));
        }
    }
    AppState::instance().setSelectedProfile(profile, choice == ProfileChoice::automatic);
}

void chooseProfile(std::shared_ptr<orrisk::Profile> profile) {
    // The default choice is byHand, so every setting of the profile is written.
    user_changes::applyProfile(profile, [&] { applyAndSelectProfile(profile); });
}

void ProfileChip::openEditor() {
    // Opens the editor for this chip's profile in a popup.
    ui::VTPopup::show(this, new ProfileEditor(_profile));
}

void ProfileChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px stroke falls on whole pixels rather than spreading across
    // two.
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(ui::palette::color(ui::palette::kBackground));
    // The keyboard focus ring is the outline drawn 2 px wide instead of 1.
    painter.setPen(QPen(outlineColor(), focusRingShown() ? 2.0 : 1.0));
    painter.drawRoundedRect(box, kRadius, kRadius);

    painter.setFont(ui::bodyFont());
    painter.setPen(nameColor());
    const QRectF content = nameRect();
    painter.drawText(content, Qt::AlignCenter, shownName());
    if (_chosenAutomatically) {
        // Example: the box centre is (63, 23), so the mark spans x 8 to 20 and y 17.5 to 29.5.
        const QRectF mark(boxRect().left() + kHorizontalPadding,
                          boxRect().center().y() + 0.5 - kMarkSize / 2.0, kMarkSize, kMarkSize);
        paintIcon(painter, Icon::automatic, mark, ui::palette::color(ui::palette::kAccent));
    }

    if (badgeVisible()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::palette::color(ui::palette::kAccent));
        painter.drawEllipse(QRectF(badgeRect()));
        // Example: the badge centre is (119, 11), plus 0.5 gives (119.5, 11.5), so the pencil
        // spans x 112.5 to 126.5 and y 4.5 to 18.5.
        const QRectF pencil(QPointF(badgeRect().center()) + QPointF(0.5, 0.5) -
                                QPointF(kPencilSize / 2.0, kPencilSize / 2.0),
                            QSizeF(kPencilSize, kPencilSize));
        paintIcon(painter, Icon::pencil, pencil, ui::palette::color(ui::palette::kWhite));
    }
}

}  // namespace veltrim
