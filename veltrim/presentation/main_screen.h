#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "application/app_state.h"

class QLabel;

namespace veltrim {

class Button;
class Spinner;

// The only screen. Shows the start-up failure, the empty state when no peripheral is connected, or
// the normal layout; rebuilt from AppState whenever it notifies.
class MainScreen : public QWidget {
    Q_OBJECT

public:
    enum class View { error, empty, devices };

    explicit MainScreen(std::optional<QString> errorText, QWidget* parent = nullptr);
    ~MainScreen() override;

    const std::optional<QString>& errorText() const { return _errorText; }
    View view() const { return _view; }
    bool isRefreshing() const { return _isRefreshing; }

    // The refresh action: spinner for 240 ms, then a full reload that is not waited for.
    void _delayedForceRefresh();

    static constexpr int kRefreshWaitMs = 240;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The AppState listener: only asks for a rebuild.
    void _setStateListener();
    void _rebuild();
    void _buildError();
    void _buildEmpty();
    void _buildDevices();
    void _clearContent();
    void _layoutOverlays();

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
    // Normal layout.
    QLabel* _versionLabel = nullptr;
};

}  // namespace veltrim
