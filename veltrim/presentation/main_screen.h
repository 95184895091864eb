#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "application/app_state.h"
#include "presentation/background_images.h"
#include "presentation/list_text_form.h"

class QLabel;
class QScrollArea;

namespace veltrim {

class Button;
class DeviceArea;
class Notice;
class PeripheralsMenu;
class ProfilesMenu;
class RefreshControl;
class SaveButton;
class Spinner;
class TitleStrip;
class UndoToast;
class WindowButtons;

// The only screen. Shows the start-up failure, the empty state when no peripheral is connected, or
// the normal layout, rebuilt from AppState whenever it notifies. A rebuild changes the widgets in
// place and replaces only those whose identity key changed (the menus, the menu rows, the device
// page's kind).
class MainScreen : public QWidget {
    Q_OBJECT

public:
    enum class View { error, empty, devices };

    explicit MainScreen(std::optional<QString> errorText, QWidget* parent = nullptr);
    ~MainScreen() override;

    const std::optional<QString>& errorText() const { return _errorText; }
    View view() const { return _view; }
    bool isRefreshing() const { return _isRefreshing; }
    int backgroundIndex() const { return _backgroundIndex; }

    // The refresh action: spinner for 240 ms, then a full reload that is not waited for.
    void _delayedForceRefresh();
    // What the state listener leads to, at once (the listener defers it to the next turn of the
    // event loop). Public for the rebuild benchmark.
    void rebuild();

    // The normal layout's parts; null outside it or when absent.
    PeripheralsMenu* peripheralsMenu() const { return _peripheralsMenu; }
    ProfilesMenu* profilesMenu() const { return _profilesMenu; }
    DeviceArea* deviceArea() const { return _deviceArea; }
    SaveButton* setToDefaultButton() const { return _setToDefault; }
    QWidget* refreshControl() const;
    QWidget* backgroundTap() const { return _backgroundTap; }
    TitleStrip* titleStrip() const { return _titleStrip; }
    WindowButtons* windowButtons() const { return _windowButtons; }
    BackgroundImages* backgroundImages() const { return _background.get(); }
    // Where failures are shown to the user; kept across the views.
    Notice* notice() const { return _notice; }
    // What an action changed, with "Undo" (or after an undo, "Redo"); kept across the views.
    UndoToast* undoToast() const { return _toast; }

    static constexpr int kRefreshWaitMs = 240;
    static constexpr int kMenuWidth = 256;

    // Hidden or minimised, the screen holds no decoded image: the background, its blurred parts
    // and the device pictures are given back, and come back after the first frame once shown.
    bool imagesReleased() const { return _imagesReleased; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The AppState listener: only asks for a rebuild.
    void _setStateListener();
    void _buildError();
    void _buildEmpty();
    void _buildDevices();
    void _updateDevices();
    void _clearContent();
    void _layout();
    void _stackLayers();
    void _nextBackground();
    void _placeNotice();
    // Undo and redo from the keyboard: not over a popup (the editor's fields keep their own) or
    // another floating panel, nor over a start-up failure.
    void _undoOrRedo(bool redo);
    void _orderTabStops();
    void _openImagesAfterThisFrame();

    std::optional<QString> _errorText;
    bool _isRefreshing = false;
    int _backgroundIndex = 0;
    bool _rebuildRequested = false;
    // The image gate was closed by this screen's hiding and waits for its next frame.
    bool _imagesReleased = false;
    bool _reopenQueued = false;
    AppState::ListenerToken _listenerToken;

    View _view = View::error;
    QWidget* _content = nullptr;
    // Empty state.
    Button* _refreshButton = nullptr;
    Spinner* _refreshSpinner = nullptr;
    // Error state.
    QLabel* _errorLabel = nullptr;
    QScrollArea* _errorScroll = nullptr;
    // Normal layout.
    std::unique_ptr<BackgroundImages> _background;
    TitleStrip* _titleStrip = nullptr;
    WindowButtons* _windowButtons = nullptr;
    DeviceArea* _deviceArea = nullptr;
    PeripheralsMenu* _peripheralsMenu = nullptr;
    ListTextForm<orrisk::Peripheral> _peripheralsText;
    ProfilesMenu* _profilesMenu = nullptr;
    ListTextForm<orrisk::Profile> _profilesText;
    RefreshControl* _refreshControl = nullptr;
    SaveButton* _setToDefault = nullptr;
    std::shared_ptr<orrisk::Peripheral> _setToDefaultFor;
    QWidget* _backgroundTap = nullptr;
    QLabel* _versionLabel = nullptr;
    Notice* _notice = nullptr;
    UndoToast* _toast = nullptr;
};

}  // namespace veltrim
