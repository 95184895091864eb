#include "single_instance.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <chrono>
#include <exception>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace veltrim::host {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "veltrim.instance", QtWarningMsg)

// A window that holds the lock is listening within this time, or it is shutting down and lets
// the lock go.
constexpr std::chrono::seconds kAnswerLimit{5};
constexpr std::chrono::milliseconds kRetryPause{50};

// The request is shown as received, unprintable characters escaped.
QString printable(const std::string& line) {
    QString text;
    for (const unsigned char c : line) {
        text += c >= 0x20 && c < 0x7f ? QString(QChar(c))
                                      : QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return text;
}

}  // namespace

SingleInstance::SingleInstance() = default;

// The server's thread ends before the object it posts to.
SingleInstance::~SingleInstance() {
    _server.reset();
}

SingleInstance::Outcome SingleInstance::claim(const std::string& request) {
    _address = instanceAddress();
#ifdef _WIN32
    // The start the user made may bring the running window to the front.
    if (!request.empty()) AllowSetForegroundWindow(ASFW_ANY);
#endif
    const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
    for (;;) {
        try {
            _lock = InstanceLock::tryAcquire(_address);
        } catch (const std::exception& error) {
            qCWarning(lcInstance, "veltrim: running without the one-window check: %s",
                      error.what());
            return Outcome::first;
        }
        if (_lock != nullptr) break;
        if (sendInstanceMessage(_address, request)) {
            qCInfo(lcInstance, "veltrim: handed \"%s\" to the running window", request.c_str());
            return Outcome::handedOver;
        }
        if (std::chrono::steady_clock::now() >= deadline) return Outcome::unreachable;
        std::this_thread::sleep_for(kRetryPause);
    }
    try {
        _server = InstanceServer::listen(_address, [this](const std::string& line) {
            QMetaObject::invokeMethod(
                this, [this, line] { receive(line); }, Qt::QueuedConnection);
        });
    } catch (const std::exception& error) {
        qCWarning(lcInstance, "veltrim: other starts cannot reach this window: %s", error.what());
    }
    return Outcome::first;
}

void SingleInstance::receive(const std::string& line) {
    // An empty line is a background start's probe: it asks nothing.
    if (line.empty()) return;
    if (!isInstanceMessage(line)) {
        qCWarning(lcInstance, "veltrim: ignored a message on the instance socket: \"%s\"",
                  qUtf8Printable(printable(line)));
        return;
    }
    qCInfo(lcInstance, "veltrim: received \"%s\"", line.c_str());
    Q_EMIT messageReceived(QString::fromStdString(line));
}

}  // namespace veltrim::host
