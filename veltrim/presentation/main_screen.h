#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <tuple>

#include "application/app_state.h"
#include "presentation/peripherals_menu.h"
#include "presentation/shared/blur_container.h"

class QLabel;
class QScrollArea;

namespace veltrim {

class Button;
class DeviceArea;
class PeripheralsMenu;
class ProfilesMenu;
class RefreshControl;
class SaveButton;
class Spinner;
class TitleStrip;
class WindowButtons;

// The background of the normal layout: image number `index` scaled to cover the surface
// (cropped, aspect kept). It also hands the frosted panels the blurred parts they lie over; the
// scaled image and each blurred part are kept per size and image, so a rebuild blurs nothing.
class BackgroundImages : public Backdrop {
public:
    explicit BackgroundImages(QWidget* surface) : _surface(surface) {}

    static constexpr int kCount = 4;
    // "assets/images/background.png", "assets/images/bg 1.png", ... by index.
    static QString relativePath(int index);
    // Where the program looks for them: <executable dir>/data/resources/<relative path>.
    static QString filePath(int index);

    void setIndex(int index);
    int index() const { return _index; }
    // The image scaled to cover the surface's size; null when the file cannot be read.
    const QImage& cover();

    QWidget* surface() const override { return _surface; }
    QImage blurred(const QRect& area, double sigma) override;

private:
    QWidget* _surface;
    int _index = 0;
    std::array<std::optional<QImage>, kCount> _originals;
    QImage _scaled;  // the image scaled to cover; _cover shows its middle
    QImage _cover;
    int _coverIndex = -1;
    QSize _coverSize;
    std::map<std::tuple<int, int, int, int, double>, QImage> _blurred;
};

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

    static constexpr int kRefreshWaitMs = 240;
    static constexpr int kMenuWidth = 256;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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

    std::optional<QString> _errorText;
    bool _isRefreshing = false;
    int _backgroundIndex = 0;
    bool _rebuildRequested = false;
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
};

}  // namespace veltrim
