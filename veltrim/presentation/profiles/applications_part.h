#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "application/application_rules.h"
#include "platform/front_application.h"
#include "presentation/shared/clickable.h"

class QLabel;
class QMenu;

namespace veltrim {

// One program of the part: its icon and name in a chip, with a remove mark (a button of its
// own, "Remove <name>"); the tooltip says what the rule takes (the path, any program of that
// name, every program in the folder).
class ProgramChip : public QWidget {
    Q_OBJECT

public:
    ProgramChip(ApplicationRule rule, std::function<void()> onRemove, QWidget* parent = nullptr);

    const ApplicationRule& rule() const { return _rule; }
    Clickable* removeMark() const { return _remove; }
    QString shownName() const { return _name; }
    QSize sizeHint() const override;

    static constexpr int kHeight = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationRule _rule;
    QString _name;
    QIcon _icon;
    Clickable* _remove;
};

// The profile editor's "APPLICATIONS": the programs that bring this profile to the front with
// them, as chips that wrap; "Add program" opens a list of the programs running now (icons and
// names) and "Browse..." for an executable. Where the system cannot tell which program is in
// front, a note says so (the rules are kept for where it can). The rules change only here;
// the editor's "Save" stores them.
class ApplicationsPart : public QWidget {
    Q_OBJECT

public:
    ApplicationsPart(std::vector<ApplicationRule> rules, int width, QWidget* parent = nullptr);

    const std::vector<ApplicationRule>& rules() const { return _rules; }
    const std::vector<ProgramChip*>& chips() const { return _chips; }
    Clickable* addButton() const { return _add; }
    // The list "Add program" opens (built then; null before).
    QMenu* programsMenu() const { return _menu; }
    QLabel* unavailableNote() const { return _note; }

    void addRule(const ApplicationRule& rule);
    void removeRule(std::size_t index);
    // Opens the list of running programs under "Add program".
    void openProgramsMenu();

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

    // Where the list's programs and the dialog's file come from; tests give their own.
    using ProgramsSource = std::function<std::vector<platform::RunningProgram>()>;
    using BrowseDialog = std::function<QString(QWidget* parent)>;
    static void setProgramsSource(ProgramsSource source);
    static void setBrowseDialog(BrowseDialog dialog);

    // The icon shown for a rule's program: the system's icon of the executable where it has
    // one, else a tile with the name's first letter.
    static QIcon programIcon(const ApplicationRule& rule);
    // The name a chip shows: the executable's name without ".exe", or the folder's name.
    static QString displayName(const ApplicationRule& rule);

Q_SIGNALS:
    void rulesChanged();

private:
    void rebuildChips();
    int layOut(int width, bool place);

    std::vector<ApplicationRule> _rules;
    int _width;
    QLabel* _title;
    QLabel* _note = nullptr;
    std::vector<ProgramChip*> _chips;
    Clickable* _add;
    QMenu* _menu = nullptr;
};

}  // namespace veltrim
