#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/instance_channel.h"

namespace veltrim::host {

// One window per user: the first start holds the lock and listens; a later start hands its
// request to it and ends. The lock and the socket go with the process, however it ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // This process is the window (or runs alone where the lock could not be had at all).
        first,
        // Another window took the request; this start ends (code 0).
        handedOver,
        // Another window holds the lock but does not answer.
        unreachable,
    };

    SingleInstance();
    ~SingleInstance() override;

    // `request` for a running window: "show", or "" to ask nothing (a background start).
    Outcome claim(const std::string& request);

Q_SIGNALS:
    // "show" or "reload", on the main thread.
    void messageReceived(const QString& message);

private:
    void receive(const std::string& line);

    InstanceAddress _address;
    std::unique_ptr<InstanceLock> _lock;
    std::unique_ptr<InstanceServer> _server;
};

}  // namespace veltrim::host
