// Linux: udev's hidraw devices come and go; logind tells of sleep and unlock over the system bus.
#include <libudev.h>

#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/device_events.h"

namespace veltrim::platform {

namespace {

// "258a:4401" from a HID device's HID_ID, "0003:0000258A:00004401" (bus:vendor:product).
std::string hintOf(udev_device* hidraw) {
    // The hidraw node carries no HID_ID itself; its parent in the hid subsystem does, and a node
    // without such a parent gives an empty hint.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* id = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    // All three fields must parse. Bus is read only to get past it, so "0003:0000258A:00004401"
    // gives vendor 0x258a and product 0x4401; anything else gives an empty hint.
    if (id == nullptr || std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) != 3) return {};
    return vidPidText(vendor, product);
}

class LinuxDeviceEvents : public QObject, public DeviceEvents {
    Q_OBJECT

public:
    // The notifier goes first because it watches the monitor's descriptor, then the monitor, then
    // the context it was made from. This also frees whatever a half-finished _startUdev left
    // behind.
    ~LinuxDeviceEvents() override {
        delete _notifier;
        if (_monitor != nullptr) udev_monitor_unref(_monitor);
        if (_udev != nullptr) udev_unref(_udev);
    }

    // Returns "udev hidraw, logind", just one of them, or empty when neither could be set up.
    std::string start(Handlers handlers) override {
        _handlers = std::move(handlers);
        std::string listening;
        if (_startUdev()) listening = "udev hidraw";
        if (_startLogind()) listening += listening.empty() ? "logind" : ", logind";
        return listening;
    }

public Q_SLOTS:
    // logind sends PrepareForSleep with true before suspending and with false after waking; only
    // the waking is forwarded.
    void prepareForSleep(bool goingToSleep) {
        if (!goingToSleep && _handlers.resumed) _handlers.resumed();
    }
    void unlocked() {
        if (_handlers.resumed) _handlers.resumed();
    }

private:
    // A failure after udev_new leaves _udev and _monitor set for the destructor to release; no
    // notifier is made then.
    bool _startUdev() {
        _udev = udev_new();
        if (_udev == nullptr) return false;
        _monitor = udev_monitor_new_from_netlink(_udev, "udev");
        if (_monitor == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(_monitor, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(_monitor) < 0) {
            return false;
        }
        // The notifier has no Qt parent; the destructor deletes it.
        _notifier = new QSocketNotifier(udev_monitor_get_fd(_monitor), QSocketNotifier::Read);
        QObject::connect(_notifier, &QSocketNotifier::activated, this, [this] { _receive(); });
        return true;
    }

    void _receive() {
        // Each activation drains every device queued on the monitor, so one wake-up can forward
        // several events.
        while (udev_device* device = udev_monitor_receive_device(_monitor)) {
            const char* action = udev_device_get_action(device);
            const bool comesOrGoes = action != nullptr && (std::strcmp(action, "add") == 0 ||
                                                           std::strcmp(action, "remove") == 0);
            // The hint is taken before the unref because the parent it reads belongs to the
            // device.
            const std::string hint = comesOrGoes ? hintOf(device) : std::string();
            udev_device_unref(device);
            // Actions other than add and remove (change, bind and so on) are read and dropped
            // without a call.
            if (comesOrGoes && _handlers.devicesChanged) _handlers.devicesChanged(hint);
        }
    }

    // Any sender: a forged signal only makes us list and re-apply the settings once more.
    bool _startLogind() {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return false;
        // Only the PrepareForSleep connection decides the result; a failed Unlock connection still
        // reports "logind".
        const bool sleep = bus.connect(
            QString(), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(prepareForSleep(bool)));
        // Every session's object sends Unlock; ours is the one that matters, and a needless
        // re-apply of another's costs a listing.
        bus.connect(QString(), QString(), QStringLiteral("org.freedesktop.login1.Session"),
                    QStringLiteral("Unlock"), this, SLOT(unlocked()));
        return sleep;
    }

    Handlers _handlers;
    udev* _udev = nullptr;
    udev_monitor* _monitor = nullptr;
    QSocketNotifier* _notifier = nullptr;
};

}  // namespace

// The object listens to nothing until start is called on it.
std::unique_ptr<DeviceEvents> systemDeviceEvents() {
    return std::make_unique<LinuxDeviceEvents>();
}

}  // namespace veltrim::platform

#include "device_events_linux.moc"
