/*
 * Starts a dbus-daemon in the constructor and blocks until it has printed its address, so the
 * object is either usable or holds an error text when the constructor returns. It relies on
 * QProcess's waiting calls, which need no event loop. The address is what the other methods hand
 * on, and the destructor ends the daemon.
 */
#include "tests/support/PrivateSessionBus.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

PrivateSessionBus::PrivateSessionBus() : m_daemon(std::make_unique<QProcess>())
{
    // The daemon goes with the test, also when the test dies.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Standard output carries the address alone; standard error is kept apart for the error text
    // below.
    m_daemon->setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--print-address=1")});
    if (!m_daemon->waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon->errorString();
        return;
    }
    // It prints its address once it listens.
    QByteArray out;
    const QDeadlineTimer deadline(10000);
    // The address may come in pieces, so only a line end shows that it is whole. A daemon that
    // dies ends the loop early.
    while (!out.contains('\n') && !deadline.hasExpired() && m_daemon->state() == QProcess::Running) {
        // At least 1 ms, since a negative timeout would mean waiting without end.
        m_daemon->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_daemon->readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(m_daemon->readAllStandardError());
        return;
    }
    m_address = QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        // Asks first and forces after 5 s, so the destructor takes about 7 s at worst.
        if (!m_daemon->waitForFinished(5000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(2000);
        }
    }
}

void PrivateSessionBus::applyToThisProcess() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}
