/*
 * Builds the popup form that creates or edits a profile: a name field, a priority picker, one
 * tickable row per connected device, the programs part, a "Save" button and, for an existing
 * profile, a "Delete" link. The widgets report to the editor through callbacks. The name
 * controller's listener enables "Save", the picker's callback stores _priority, and each row's
 * callback flips its entry in _selectedPeripherals and then the row itself. save() and remove()
 * read that state, start a detached coroutine holding copies of everything it needs, and close the
 * popup right away. The coroutine runs the user_changes edit and then reloads AppState.
 */
#include "presentation/profiles/profile_editor.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "accessibility.h"
#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "application/undo_history.h"
#include "application/user_changes.h"
#include "fonts.h"
#include "palette.h"
#include "presentation/profiles/applications_part.h"
#include "presentation/shared/button.h"
#include "presentation/shared/icons.h"
#include "utils/limits.h"
#include "vt_popup.h"
#include "vt_text_controller.h"
#include "vt_text_field.h"

namespace veltrim {

namespace {

// Plain text so that a device or profile name is never read as rich text; the colour goes through
// the palette's WindowText role.
QLabel* bodyLabel(const QString& text, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui::bodyFont());
    label->setTextFormat(Qt::PlainText);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, ui::palette::color(color));
    label->setPalette(colors);
    return label;
}

// The keyboard focus ring of the arrows and the "Delete" link: a thin frame round the widget.
void paintFocusFrame(QPainter& painter, const QRect& rect) {
    // White, 1 px, with half-pixel insets so the frame stays crisp inside the widget.
    painter.setPen(QPen(ui::palette::color(ui::palette::kWhite), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// One of the priority's arrows; a held Space or Enter steps on.
class ArrowButton : public Clickable {
public:
    // Clickable calls onTap on activation; with its default key repeat, a held key calls it again,
    // so a held key keeps stepping.
    ArrowButton(Icon icon, std::function<void()> onTap, QWidget* parent)
        : Clickable(std::move(onTap), parent), _icon(icon) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = ui::palette::color(ui::palette::kWhite);
        // Shown at 30% opacity when disabled, as the down arrow is at priority 1.
        if (!isEnabled()) color.setAlphaF(0.3f);
        paintIcon(painter, _icon, QRectF(rect()), color);
        if (focusRingShown()) paintFocusFrame(painter, rect());
    }

private:
    Icon _icon;
};

class TextLink : public Clickable {
public:
    TextLink(QString text, std::function<void()> onTap, QWidget* parent)
        : Clickable(std::move(onTap), parent), _text(std::move(text)) {
        setAccessibleName(_text);
        const QFontMetrics metrics(ui::bodyFont());
        // 2 px of room on each side of the text, for the focus frame that paintFocusFrame draws at
        // the widget's edge.
        setFixedSize(metrics.horizontalAdvance(_text) + 4,
                     static_cast<int>(ui::textStyleLineHeight(ui::TextStyle::body)) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(ui::bodyFont());
        painter.setPen(ui::palette::color(ui::palette::kAccent));
        painter.drawText(rect(), Qt::AlignCenter, _text);
        if (focusRingShown()) paintFocusFrame(painter, rect());
    }

private:
    QString _text;
};

}  // namespace

// ---- PriorityPicker --------------------------------------------------------------------------

PriorityPicker::PriorityPicker(std::int64_t initialPriority,
                               std::function<void(std::int64_t)> onChanged, QWidget* parent)
    : QWidget(parent), _priority(initialPriority), _onChanged(std::move(onChanged)) {
    // The object names give the picker and its parts stable identities for lookup.
    setObjectName(QStringLiteral("priorityPicker"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch pushes the label, the value and the arrows to the right edge.
    row->addStretch(1);
    row->addWidget(bodyLabel(QStringLiteral("Priority:"), ui::palette::kWhite, this));
    _value = bodyLabel(QString(), ui::palette::kWhite, this);
    _value->setObjectName(QStringLiteral("priorityValue"));
    // Padding around the number, between the "Priority:" label and the arrows.
    _value->setContentsMargins(4, 4, 4, 4);
    row->addWidget(_value);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->setContentsMargins(0, 0, 0, 0);
    _up = new ArrowButton(
        Icon::arrowUp, [this] { stepUp(); }, this);
    _up->setObjectName(QStringLiteral("priorityUp"));
    _up->setAccessibleName(QStringLiteral("Raise priority"));
    _up->setToolTip(_up->accessibleName());
    _down = new ArrowButton(
        Icon::arrowDown, [this] { stepDown(); }, this);
    _down->setObjectName(QStringLiteral("priorityDown"));
    _down->setAccessibleName(QStringLiteral("Lower priority"));
    _down->setToolTip(_down->accessibleName());
    arrows->addWidget(_up);
    arrows->addWidget(_down);
    row->addLayout(arrows);
    // The picker's own show(), not QWidget::show: it fills in the number and sets the down arrow's
    // state for the initial priority.
    show();
}

void PriorityPicker::show() {
    _value->setText(QString::number(_priority));
    // A reader hears the number with what it is.
    _value->setAccessibleName(QStringLiteral("Priority %1").arg(_priority));
    // Example: at priority 1 the down arrow is disabled; after stepUp to 2 it is enabled again.
    _down->setEnabled(canStepDown());
}

void PriorityPicker::stepUp() {
    // No upper limit.
    ++_priority;
    show();
    // The owner hears the new value only after the label is refreshed.
    if (_onChanged) _onChanged(_priority);
}

void PriorityPicker::stepDown() {
    // Kept here as well as in the disabled arrow, because stepDown is public and can be called
    // directly.
    if (!canStepDown()) return;
    --_priority;
    show();
    if (_onChanged) _onChanged(_priority);
}

// ---- PeripheralRow ---------------------------------------------------------------------------

namespace {
constexpr int kBox = 16;
constexpr int kBoxRadius = 4;
constexpr int kCheck = 12;
constexpr int kRowGap = 8;
}  // namespace

PeripheralRow::PeripheralRow(std::shared_ptr<orrisk::Peripheral> peripheral, bool isSelected,
                             std::function<void(bool)> onChanged, QWidget* parent)
    : Clickable(
          [this] {
              // Asks for the opposite state without changing it; the row changes only when the
              // owner calls setSelected.
              if (_onChanged) _onChanged(!_isSelected);
          },
          parent),
      _peripheral(std::move(peripheral)),
      _isSelected(isSelected),
      _onChanged(std::move(onChanged)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(_peripheral->name()));
}

void PeripheralRow::setSelected(bool isSelected) {
    // An unchanged state neither repaints nor notifies assistive technology.
    if (isSelected == _isSelected) return;
    _isSelected = isSelected;
    update();
    ui::notifyAccessibleState(this);
}

void PeripheralRow::addAccessibleState(QAccessible::State& state) const {
    state.checkable = true;
    state.checked = _isSelected;
}

bool PeripheralRow::event(QEvent* event) {
    // The whole name in the tooltip where the row cuts it short.
    if (event->type() == QEvent::ToolTip) {
        const QString name = QString::fromStdString(_peripheral->name());
        // Text room: the row width minus the 16 px box and the 8 px gap, the same width paintEvent
        // elides to.
        const qreal room = width() - kBox - kRowGap;
        if (QFontMetricsF(ui::bodyFont()).horizontalAdvance(name) <= room) {
            // The name fits, so there is no tooltip; returning before the base also keeps a
            // tooltip set earlier from showing once the row has grown.
            event->ignore();
            return true;
        }
        // Set just before the base class handles this same event, so the tip shows the current
        // name.
        setToolTip(name);
    }
    return Clickable::event(event);
}

QSize PeripheralRow::sizeHint() const {
    const QFontMetrics metrics(ui::bodyFont());
    // Example: a name 100 px wide gives 124 x max(16, font height).
    return {kBox + kRowGap + metrics.horizontalAdvance(QString::fromStdString(_peripheral->name())),
            std::max(kBox, metrics.height())};
}

void PeripheralRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is centred vertically in whatever height the layout gives the row.
    const QRectF box(0, (height() - kBox) / 2.0, kBox, kBox);
    if (_isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::palette::color(ui::palette::kAccent));
        painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);
        paintIcon(
            painter, Icon::check,
            QRectF(box.center() - QPointF(kCheck / 2.0, kCheck / 2.0), QSizeF(kCheck, kCheck)),
            ui::palette::color(ui::palette::kWhite));
    } else {
        painter.setPen(QPen(ui::palette::color(ui::palette::kMuted), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius, kBoxRadius);
    }
    if (focusRingShown()) {
        painter.setPen(QPen(ui::palette::color(ui::palette::kWhite), 1));
        painter.setBrush(Qt::NoBrush);
        // The focus ring is drawn 2.5 px outside the box, with a radius 2 px larger so the corners
        // follow it.
        painter.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), kBoxRadius + 2, kBoxRadius + 2);
    }
    painter.setFont(ui::bodyFont());
    painter.setPen(ui::palette::color(ui::palette::kWhite));
    const QRectF text(kBox + kRowGap, 0, width() - kBox - kRowGap, height());
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(ui::bodyFont())
            .elidedText(QString::fromStdString(_peripheral->name()), Qt::ElideRight, text.width()));
}

bool PeripheralRow::isActivationKey(int key) const {
    // Only Space toggles a row, so Return or Enter is not taken by a device row.
    return key == Qt::Key_Space;
}

// ---- ProfileEditor ---------------------------------------------------------------------------

namespace {

// The programs the profile follows, as the settings hold them now (none for a new profile).
std::vector<ApplicationRule> storedRules(const std::shared_ptr<orrisk::Profile>& profile) {
    // A new profile has no id and no stored programs.
    if (!profile) return {};
    // Read from the settings each time it is called: once when the editor opens, and again in
    // save() to pick up changes made meanwhile.
    return UndoHistory::instance().profileRules().read(profile->id());
}

}  // namespace

ProfileEditor::ProfileEditor(std::shared_ptr<orrisk::Profile> profile, QWidget* parent)
    : QWidget(parent),
      _profile(std::move(profile)),
      _nameController(std::make_shared<ui::VTTextController>()) {
    setObjectName(QStringLiteral("profileEditor"));
    // The popup's dialog is named by it.
    setAccessibleName(_profile ? QStringLiteral("Edit Profile") : QStringLiteral("New Profile"));
    AppState& state = AppState::instance();

    // Registered before setText, so the initial text also reaches _setStateListener; _save is
    // still null then, which is why that listener checks it.
    _nameListener = _nameController->addListener([this] { _setStateListener(); });
    _nameController->setText(_profile ? QString::fromStdString(_profile->name()) : QString());
    // A new profile starts one above the highest existing priority.
    _priority = _profile ? _profile->priority() : state.maxProfilePriority() + 1;
    if (const auto& peripherals = state.peripherals()) {
        for (const auto& peripheral : *peripherals) {
            // A new profile starts with every connected device ticked; an existing one ticks the
            // devices it already holds.
            const bool ticked = !_profile || _profile->peripherals().contains(*peripheral);
            _selectedPeripherals.emplace_back(peripheral, ticked);
        }
    }

    // Fixed at 256 px; ApplicationsPart gets the same width.
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title =
        new QLabel(_profile ? QStringLiteral("Edit Profile") : QStringLiteral("New Profile"), this);
    title->setObjectName(QStringLiteral("editorTitle"));
    title->setFont(ui::titleFont());
    QPalette colors = title->palette();
    colors.setColor(QPalette::WindowText, ui::palette::color(ui::palette::kWhite));
    title->setPalette(colors);
    column->addWidget(title);
    column->addSpacing(16);

    _nameField = new ui::VTTextField(
        _profile ? QString::fromStdString(_profile->name()) : QStringLiteral("Choose a name"),
        _nameController, this);
    _nameField->setObjectName(QStringLiteral("profileName"));
    // The longest name a profile may have; the field stops taking characters there.
    _nameField->lineEdit()->setMaxLength(static_cast<int>(orrisk::limits::kMaxProfileNameLength));
    // Tab reaches the name; Enter in it saves when "Save" is enabled.
    _nameField->lineEdit()->setFocusPolicy(Qt::StrongFocus);
    _nameField->lineEdit()->setAccessibleName(QStringLiteral("Profile name"));
    // Enter saves only under the same rule that enables the button: a non-empty name.
    connect(_nameField->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (_save->isEnabled()) _save->press();
    });
    column->addWidget(_nameField);
    column->addSpacing(8);

    auto* note = bodyLabel(
        QStringLiteral(
            "Current configuration for all selected devices will be saved into the profile"),
        ui::palette::kMuted, this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    column->addSpacing(8);

    _picker = new PriorityPicker(
        _priority, [this](std::int64_t priority) { _priority = priority; }, this);
    column->addWidget(_picker);
    column->addSpacing(8);

    // Each row's callback captures its index; _selectedPeripherals and _rows must keep this order
    // for the life of the editor.
    for (std::size_t i = 0; i < _selectedPeripherals.size(); ++i) {
        auto* row = new PeripheralRow(
            _selectedPeripherals[i].first, _selectedPeripherals[i].second,
            [this, i](bool ticked) {
                // The stored tick is updated first, then the row is repainted through setSelected.
                _selectedPeripherals[i].second = ticked;
                _rows[i]->setSelected(ticked);
            },
            this);
        column->addSpacing(4);
        column->addWidget(row);
        column->addSpacing(4);
        _rows.push_back(row);
    }
    column->addSpacing(16);

    // The programs as they were when the editor opened; save() compares against this to tell
    // whether the user edited them.
    _storedRules = storedRules(_profile);
    _applications = new ApplicationsPart(_storedRules, kWidth, this);
    column->addWidget(_applications);
    column->addSpacing(16);

    _save = new Button(
        QStringLiteral("Save"), [this] { save(); }, !_nameController->text().isEmpty(), this);
    _save->setObjectName(QStringLiteral("saveProfileButton"));
    column->addWidget(_save, 0, Qt::AlignHCenter);
    // Only an existing profile can be deleted.
    if (_profile) {
        column->addSpacing(8);
        _delete = new TextLink(
            QStringLiteral("Delete"), [this] { remove(); }, this);
        _delete->setObjectName(QStringLiteral("deleteProfileButton"));
        column->addWidget(_delete, 0, Qt::AlignHCenter);
    }
}

ProfileEditor::~ProfileEditor() {
    // The controller is shared and can outlive the editor, so the callback into this editor must
    // be removed here.
    _nameController->removeListener(_nameListener);
}

void ProfileEditor::_setStateListener() {
    // The name changed: "Save" is enabled exactly while it is not empty.
    if (_save) _save->setEnabled(!_nameController->text().isEmpty());
}

std::vector<std::string> ProfileEditor::_unSelectedPeripheralIds() const {
    std::vector<std::string> ids;
    for (const auto& [peripheral, ticked] : _selectedPeripherals) {
        // The devices the user unticked, given by id to saveProfile.
        if (!ticked) ids.push_back(peripheral->id());
    }
    return ids;
}

namespace {

// The edits run after the popup closed; everything they need is held by value. Each is one
// step of the undo history, the programs the profile follows (kept in the program settings)
// with it.
orrisk::Task<void> createThenReload(std::string name, std::int64_t priority,
                                    AppState::PeripheralList ticked,
                                    std::vector<ApplicationRule> rules) {
    // All arguments are taken by value, since the coroutine keeps running after the popup and this
    // editor are gone.
    co_await user_changes::createProfile(std::move(name), priority, std::move(ticked),
                                         std::move(rules));
    // The reload runs only after the edit has finished.
    co_await AppState::instance().reload(true);
}

orrisk::Task<void> saveThenReload(std::int64_t id, std::string name, std::int64_t priority,
                                  bool fromDevices, AppState::PeripheralList ticked,
                                  std::vector<std::string> unticked,
                                  std::optional<std::vector<ApplicationRule>> rules) {
    // rules is nullopt when the programs were not edited, and then the settings file is not
    // written.
    co_await user_changes::saveProfile(id, std::move(name), priority, fromDevices,
                                       std::move(ticked), std::move(unticked), std::move(rules));
    co_await AppState::instance().reload(true);
}

orrisk::Task<void> deleteThenReload(std::shared_ptr<const orrisk::Profile> profile) {
    co_await user_changes::deleteProfile(std::move(profile));
    co_await AppState::instance().reload(true);
}

}  // namespace

void ProfileEditor::save() {
    // The name comes from the controller, so it holds what the field shows.
    const std::string name = _nameController->text().toStdString();
    AppState::PeripheralList ticked;
    for (const auto& [peripheral, isTicked] : _selectedPeripherals) {
        if (isTicked) ticked.push_back(peripheral);
    }
    // Not waited for: each edit is made on the profiles as stored now, under the lock that
    // other programs take too; a failure reaches the user as a notice.
    const auto& rules = _applications->rules();
    if (!_profile) {
        createThenReload(name, _priority, std::move(ticked), rules).detach();
    } else {
        const auto selected = AppState::instance().selectedProfile();
        // Whether the edited profile is the selected one; only then is fromDevices true.
        const bool active = selected != nullptr && *selected == *_profile;
        // The settings file is written only when the programs changed, and then only with
        // this edit: what another program changed meanwhile stays.
        std::optional<std::vector<ApplicationRule>> edited;
        if (rules != _storedRules) {
            // A three-way edit: the current stored rules, the snapshot taken at open, and the
            // user's rules.
            edited = withRulesEdit(storedRules(_profile), _storedRules, rules);
        }
        saveThenReload(_profile->id(), name, _priority, active, std::move(ticked),
                       _unSelectedPeripheralIds(), std::move(edited))
            .detach();
    }
    // The popup closes without waiting for the detached task.
    closePopup();
}

void ProfileEditor::remove() {
    // A new profile has nothing to delete; the link exists only for an existing profile.
    if (!_profile) return;
    // The shared pointer converts to a pointer to const, and the task holds it on its own.
    deleteThenReload(_profile).detach();
    closePopup();
}

void ProfileEditor::closePopup() {
    // Closes the topmost popup, passing this editor.
    ui::VTPopup::closeTopmost(this);
}

}  // namespace veltrim
