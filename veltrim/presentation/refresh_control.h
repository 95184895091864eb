#pragma once

#include <functional>

#include "presentation/shared/clickable.h"

namespace veltrim {

class Spinner;

// The main screen's 32 x 32 refresh control: the accent refresh icon, or an accent spinner while
// refreshing. Screen readers call it "Refresh"; its tooltip names the F5 key that does the same.
class RefreshControl : public Clickable {
    Q_OBJECT

public:
    static constexpr int kSize = 32;

    RefreshControl(std::function<void()> onTap, QWidget* parent = nullptr);

    void setRefreshing(bool refreshing);
    bool isRefreshing() const;
    Spinner* spinner() const { return _spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Spinner* _spinner;
};

}  // namespace veltrim
