#pragma once
// A session bus of the test's own: a dbus-daemon started for one test and
// stopped with the object, so nothing reaches (or is left on) a real desktop's
// bus. Works before any QCoreApplication exists:
//
//     PrivateSessionBus bus;                 // check ok()
//     bus.applyToThisProcess();              // before QApplication
//     env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());   // for children
#include <QProcess>
#include <QString>
#include <memory>

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool ok() const { return !m_address.isEmpty(); }
    QString errorString() const { return m_error; }
    QString address() const { return m_address; }
    // DBUS_SESSION_BUS_ADDRESS of this process, so that Qt's session bus is this one.
    void applyToThisProcess() const;

private:
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
    QString m_error;
};
