/*
 * Builds the profile editor's applications section: a title, one chip per ApplicationRule and an
 * "Add program" button. A note is added when FrontSwitchSetup reports that following the front
 * program is unavailable. layOut() flows the chips and the button left to right and wraps them at
 * the given width, and the part fixes its own size to the resulting height. addRule() and
 * removeRule() edit _rules, rebuild every chip from it and emit rulesChanged(). The programs menu
 * is filled from a replaceable source of running programs and has a "Browse..." entry backed by a
 * replaceable file dialog. Both are function-local statics shared by all parts.
 */
#include "presentation/profiles/applications_part.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "fonts.h"
#include "front_switch_setup.h"
#include "palette.h"
#include "presentation/shared/icons.h"

namespace veltrim {

namespace {

constexpr int kIcon = 16;
constexpr int kMark = 16;
constexpr int kPadding = 8;
constexpr int kGap = 6;
constexpr int kSpacing = 8;
constexpr int kTitleGap = 8;
// A name wider than this is elided in the middle when it is painted.
constexpr int kMaxNameWidth = 132;
constexpr qreal kRadius = 14;

// Kept as a function-local static so setProgramsSource() can swap it for every part at once. By
// default it asks the platform for the running programs.
ApplicationsPart::ProgramsSource& programsSource() {
    static ApplicationsPart::ProgramsSource source = [] { return platform::runningPrograms(); };
    return source;
}

ApplicationsPart::BrowseDialog& browseDialog() {
    static ApplicationsPart::BrowseDialog dialog = [](QWidget* parent) {
#ifdef _WIN32
        // On Windows the dialog offers executables first, with all files as the second choice.
        const QString filter = QStringLiteral("Programs (*.exe);;All files (*)");
#else
        const QString filter = QStringLiteral("All files (*)");
#endif
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a program"), QString(),
                                            filter);
    };
    return dialog;
}

QString ruleText(const ApplicationRule& rule) {
    return QString::fromStdString(rule.program);
}

// What the rule takes, for the tooltip and screen readers.
QString ruleDescription(const ApplicationRule& rule) {
    switch (rule.kind) {
        case ApplicationRule::Kind::path:
            return ruleText(rule);
        case ApplicationRule::Kind::name:
            return QStringLiteral("Any program named %1").arg(ruleText(rule));
        case ApplicationRule::Kind::folder:
            return QStringLiteral("Every program in %1").arg(ruleText(rule));
    }
    // This line is reached only if the kind matches none of the three cases; it then shows the
    // bare program string.
    return ruleText(rule);
}

QLabel* label(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    // Plain text, so a program name is never read as rich-text markup.
    result->setTextFormat(Qt::PlainText);
    QPalette colors = result->palette();
    colors.setColor(QPalette::WindowText, ui::palette::color(color));
    result->setPalette(colors);
    return result;
}

// The chip's remove mark: a cross that turns white under the pointer or the focus.
class RemoveMark : public Clickable {
public:
    RemoveMark(const QString& name, std::function<void()> onTap, QWidget* parent)
        : Clickable(std::move(onTap), parent) {
        setFixedSize(kMark, kMark);
        setAccessibleName(QStringLiteral("Remove %1").arg(name));
        setToolTip(accessibleName());
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool lit = underMouse() || focusRingShown();
        paintIcon(painter, Icon::close, QRectF(rect()),
                  ui::palette::color(lit ? ui::palette::kWhite : ui::palette::kMuted));
        if (focusRingShown()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ui::palette::color(ui::palette::kWhite), 1));
            // The half-pixel inset keeps the one-pixel ring inside the widget's rectangle instead
            // of half outside it.
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
};

// "Add program": a plus and the words in an outlined chip.
class AddButton : public Clickable {
public:
    AddButton(std::function<void()> onTap, QWidget* parent) : Clickable(std::move(onTap), parent) {
        setObjectName(QStringLiteral("addProgramButton"));
        setAccessibleName(QStringLiteral("Add program"));
        setAttribute(Qt::WA_Hover);
        const QFontMetrics metrics(ui::bodyFont());
        // Width is the padding on both sides plus the icon, the gap and the words. For example,
        // text 80 px wide gives 8+16+6+80+8 = 118.
        setFixedSize(2 * kPadding + kIcon + kGap + metrics.horizontalAdvance(accessibleName()),
                     ProgramChip::kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool lit = underMouse() || focusRingShown();
        painter.setPen(QPen(ui::palette::color(lit ? ui::palette::kWhite : ui::palette::kAccent),
                            focusRingShown() ? 2.0 : 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        // The plus always stays in the accent colour; only the outline turns white when lit.
        paintIcon(painter, Icon::plus, QRectF(kPadding, (height() - kIcon) / 2.0, kIcon, kIcon),
                  ui::palette::color(ui::palette::kAccent));
        painter.setFont(ui::bodyFont());
        painter.setPen(ui::palette::color(ui::palette::kWhite));
        painter.drawText(QRectF(kPadding + kIcon + kGap, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, accessibleName());
    }
};

// A tile with the name's first letter, for a program without an icon of its own.
QIcon letterTile(const QString& name) {
    QIcon icon;
    // Two sizes are drawn so that QIcon can pick the sharper pixmap when it paints at a larger
    // scale.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::palette::color(ui::palette::kField));
        // The corner radius is a quarter of the side: 4 px at 16 and 8 px at 32.
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
        QFont font = ui::sectionTitleFont();
        // The letter is 5/8 of the tile: 10 px at 16 and 20 px at 32.
        font.setPixelSize(size * 5 / 8);
        painter.setFont(font);
        painter.setPen(ui::palette::color(ui::palette::kWhite));
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name.left(1).toUpper());
        // The painter must finish before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// ---- ProgramChip -----------------------------------------------------------------------------

ProgramChip::ProgramChip(ApplicationRule rule, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent),
      _rule(std::move(rule)),
      _name(ApplicationsPart::displayName(_rule)),
      _icon(ApplicationsPart::programIcon(_rule)) {
    setObjectName(QStringLiteral("programChip"));
    setToolTip(ruleDescription(_rule));
    setAccessibleName(_name);
    setAccessibleDescription(ruleDescription(_rule));
    _remove = new RemoveMark(_name, std::move(onRemove), this);
    // The size is fixed before the mark is placed, because the placement reads width() and
    // height().
    setFixedSize(sizeHint());
    // The mark sits kPadding in from the right edge and is centred vertically: (28 - 16) / 2 = 6.
    _remove->move(width() - kPadding - kMark, (height() - kMark) / 2);
}

QSize ProgramChip::sizeHint() const {
    const QFontMetrics metrics(ui::bodyFont());
    // A pixel or two over the measure: the painter's float metrics round up.
    const int name = std::min(kMaxNameWidth, metrics.horizontalAdvance(_name) + 2);
    // The name slot is the text's advance plus 2, capped at kMaxNameWidth. A 50 px name gives
    // 8+16+6+52+6+16+8 = 112. Any name over 130 px caps the chip at 192.
    return {kPadding + kIcon + kGap + name + kGap + kMark + kPadding, kHeight};
}

void ProgramChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ui::palette::color(ui::palette::kMuted), 1));
    painter.setBrush(ui::palette::color(ui::palette::kBackground));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    _icon.paint(&painter, QRect(kPadding, (height() - kIcon) / 2, kIcon, kIcon));
    painter.setFont(ui::bodyFont());
    painter.setPen(ui::palette::color(ui::palette::kWhite));
    // The text width is the chip's width minus 60. For the 112-px chip that leaves the same 52 px
    // that sizeHint() reserved.
    const QRectF text(kPadding + kIcon + kGap, 0, width() - 2 * kPadding - kIcon - 2 * kGap - kMark,
                      height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(ui::bodyFont()).elidedText(_name, Qt::ElideMiddle, text.width()));
}

// ---- ApplicationsPart ------------------------------------------------------------------------

void ApplicationsPart::setProgramsSource(ProgramsSource source) {
    // Passing an empty function restores the platform default.
    programsSource() = source ? std::move(source) : [] { return platform::runningPrograms(); };
}

void ApplicationsPart::setBrowseDialog(BrowseDialog dialog) {
    // An empty dialog function is ignored and the current one stays in place.
    if (dialog) browseDialog() = std::move(dialog);
}

QString ApplicationsPart::displayName(const ApplicationRule& rule) {
    // Takes the file-name part of the program under the native path style. If that comes back
    // empty, the whole program string is shown instead.
    QString name = QString::fromStdString(fileNameOf(rule.program, nativePathStyle()));
    if (name.isEmpty()) name = QString::fromStdString(rule.program);
    // ".exe" is removed case-insensitively except from folder rules, so "Game.EXE" shows as
    // "Game".
    if (rule.kind != ApplicationRule::Kind::folder &&
        name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        name.chop(4);
    }
    return name;
}

QIcon ApplicationsPart::programIcon(const ApplicationRule& rule) {
    const QString program = QString::fromStdString(rule.program);
    QIcon icon;
    // Only path rules that exist on disk, and folder rules naming an existing directory, ask the
    // system for an icon.
    if (rule.kind == ApplicationRule::Kind::path && QFileInfo::exists(program)) {
#ifdef _WIN32
        // The executable's own icon.
        icon = QFileIconProvider().icon(QFileInfo(program));
#else
        // The desktop's icon theme names programs by their executable's name.
        icon = QIcon::fromTheme(QFileInfo(program).fileName());
#endif
    } else if (rule.kind == ApplicationRule::Kind::folder && QFileInfo(program).isDir()) {
        icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    }
    // An icon that is null, or that has no available sizes, falls back to the letter tile.
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = letterTile(displayName(rule));
    return icon;
}

ApplicationsPart::ApplicationsPart(std::vector<ApplicationRule> rules, int width, QWidget* parent)
    : QWidget(parent), _rules(std::move(rules)), _width(width) {
    setObjectName(QStringLiteral("applicationsPart"));
    _title = label(QStringLiteral("APPLICATIONS"), ui::sectionTitleFont(), ui::palette::kWhite, this);
    _title->setObjectName(QStringLiteral("applicationsTitle"));
    _add = new AddButton([this] { openProgramsMenu(); }, this);
    // The note appears only when a setup exists and reports the feature unavailable; with no setup
    // there is no note.
    if (const FrontSwitchSetup* setup = FrontSwitchSetup::instance();
        setup != nullptr && !setup->availability().available) {
        _note = label(QStringLiteral("Profiles cannot follow the program in front here: %1.")
                          .arg(QString::fromStdString(setup->availability().description)),
                      ui::bodyFont(), ui::palette::kMuted, this);
        _note->setObjectName(QStringLiteral("applicationsUnavailable"));
        _note->setWordWrap(true);
    }
    rebuildChips();
}

void ApplicationsPart::rebuildChips() {
    for (ProgramChip* chip : _chips) {
        // Gone from the focus chain at once; deleted once the event that removed it is done.
        chip->hide();
        chip->deleteLater();
    }
    _chips.clear();
    for (std::size_t i = 0; i < _rules.size(); ++i) {
        // Each chip's remove callback is bound to its index. Every change rebuilds all chips, so
        // the index always matches _rules.
        auto* chip = new ProgramChip(_rules[i], [this, i] { removeRule(i); }, this);
        chip->show();
        _chips.push_back(chip);
    }
    // Tab as the part reads: the chips' remove marks, then "Add program" (a widget made later
    // comes last in the window's chain, after "Save" and "Delete").
    QWidget* previous = _add;
    for (ProgramChip* chip : _chips) {
        QWidget::setTabOrder(previous, chip->removeMark());
        previous = chip->removeMark();
    }
    // With no chips, previous is still _add and there is nothing to chain.
    if (previous != _add) QWidget::setTabOrder(previous, _add);
    // Placing the items and measuring the height happen in one pass, and the part's fixed size
    // follows from it.
    setFixedSize(_width, layOut(_width, true));
}

void ApplicationsPart::addRule(const ApplicationRule& rule) {
    // Duplicates are judged by sameRule() under the native path style. A duplicate changes nothing
    // and emits no signal.
    const bool known = std::any_of(_rules.begin(), _rules.end(), [&](const auto& existing) {
        return sameRule(existing, rule, nativePathStyle());
    });
    if (known) return;
    _rules.push_back(rule);
    rebuildChips();
    Q_EMIT rulesChanged();
}

void ApplicationsPart::removeRule(std::size_t index) {
    if (index >= _rules.size()) return;
    // The focus goes to the next chip's mark, or to "Add program", not out of the editor.
    const bool hadFocus = _chips[index]->removeMark()->hasFocus();
    _rules.erase(_rules.begin() + static_cast<std::ptrdiff_t>(index));
    rebuildChips();
    if (hadFocus) {
        // After the erase, the chip that followed sits at the same index. Removing chip 1 of 3
        // focuses what was chip 2; removing the last chip moves the focus to "Add program".
        if (index < _chips.size()) {
            _chips[index]->removeMark()->setFocus(Qt::TabFocusReason);
        } else {
            _add->setFocus(Qt::TabFocusReason);
        }
    }
    Q_EMIT rulesChanged();
}

void ApplicationsPart::openProgramsMenu() {
    // Any earlier menu is deleted; on the first opening _menu is null, and deleting it does
    // nothing.
    delete _menu;
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("runningProgramsMenu"));
    _menu->setTitle(QStringLiteral("Add program"));
    _menu->setFont(ui::bodyFont());
    // The window's look: the panel's grey, white text, the accent under the choice.
    _menu->setStyleSheet(
        QStringLiteral("QMenu { background: #%1; color: #ffffff; border: 1px solid #%2; "
                       "padding: 4px; }"
                       "QMenu::item { padding: 6px 16px 6px 8px; border-radius: 4px; }"
                       "QMenu::item:selected { background: #%3; }"
                       "QMenu::item:disabled { color: #%2; }"
                       "QMenu::separator { height: 1px; background: #%2; margin: 4px 8px; }"
                       "QMenu::icon { padding-left: 8px; }")
            .arg(ui::palette::kPanel & 0xFFFFFF, 6, 16, QLatin1Char('0'))
            .arg(ui::palette::kMuted & 0xFFFFFF, 6, 16, QLatin1Char('0'))
            .arg(ui::palette::kAccent & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    // The source is called once each time the menu opens, so the list shows what is running at
    // that moment.
    const auto running = programsSource()();
    for (const auto& program : running) {
        // Each running program becomes a path rule on its identity path. Picking one that is
        // already listed changes nothing, because addRule() skips duplicates.
        const ApplicationRule rule{ApplicationRule::Kind::path, program.identity.path};
        auto* action = _menu->addAction(programIcon(rule), QString::fromStdString(program.displayName));
        action->setToolTip(QString::fromStdString(program.identity.path));
        connect(action, &QAction::triggered, this, [this, rule] { addRule(rule); });
    }
    if (running.empty()) {
        _menu->addAction(QStringLiteral("No other program has a window now"))->setEnabled(false);
    }
    _menu->setToolTipsVisible(true);
    _menu->addSeparator();
    connect(_menu->addAction(QStringLiteral("Browse...")), &QAction::triggered, this, [this] {
        // The dialog is parented to the window. An empty result, such as a cancelled dialog, adds
        // nothing.
        const QString file = browseDialog()(window());
        if (!file.isEmpty()) {
            // As the system writes paths (C:\Games\game.exe), which the watcher reports.
            addRule({ApplicationRule::Kind::path,
                     QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdString()});
        }
    });
    // The menu opens below the button's bottom-left corner.
    _menu->popup(_add->mapToGlobal(QPoint(0, _add->height())));
}

// With place false this only measures and moves nothing; heightForWidth() relies on that.
int ApplicationsPart::layOut(int width, bool place) {
    const QSize title = _title->sizeHint();
    if (place) _title->setGeometry(0, 0, title.width(), title.height());
    int y = title.height() + kTitleGap;
    int x = 0;
    std::vector<QWidget*> items(_chips.begin(), _chips.end());
    items.push_back(_add);
    for (QWidget* item : items) {
        const QSize size = item->size();
        // The x > 0 test keeps an item wider than the whole width on a row of its own instead of
        // wrapping before it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            // At width 300, chips of 112 and 150 fit on one row (x ends at 278). The 118-px button
            // then wraps, and y grows by 28 + 8.
            y += ProgramChip::kHeight + kSpacing;
        }
        if (place) item->move(x, y);
        x += size.width() + kSpacing;
    }
    // Adds the height of the last row, which the loop never counts.
    y += ProgramChip::kHeight;
    if (_note != nullptr) {
        y += kTitleGap;
        // The note takes the full width, and its wrapped height is added below the chips.
        const int noteHeight = _note->heightForWidth(width);
        if (place) _note->setGeometry(0, y, width, noteHeight);
        y += noteHeight;
    }
    return y;
}

int ApplicationsPart::heightForWidth(int width) const {
    // layOut() with place false moves nothing, so this const call only measures.
    return const_cast<ApplicationsPart*>(this)->layOut(width, false);
}

QSize ApplicationsPart::sizeHint() const {
    return {_width, heightForWidth(_width)};
}

}  // namespace veltrim
