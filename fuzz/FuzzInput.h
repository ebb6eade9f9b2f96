#pragma once
// Helpers shared by the fuzz targets: the input as a file the code under test
// opens by name, and a bounded
// script of answers to the missing-field question.
#include "platform/desktop/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

// One file for the whole run, rewritten for each input; in shared memory
// where there is some, so that a long run does not wear a disk.
inline QString asFile(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        const QString dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                               : QDir::tempPath();
        return QStringLiteral("%1/lumo-fuzz-%2.kk").arg(dir).arg(getpid());
    }();
    static const int fd = [] {
        const int f = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (f < 0)
            abort();
        atexit([] { unlink(QFile::encodeName(path).constData()); });
        return f;
    }();
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size)))
        abort();
    return path;
}

// Answers in order, then Abort for good: the reader asks again after Retry and
// Ignore, and a person who keeps answering so would keep it asking forever.
class AnswerScript {
public:
    explicit AnswerScript(QList<MsgAnswer> answers) : answers_(std::move(answers)) {}
    MsgAnswer next()
    {
        ++asked_;
        return asked_ <= answers_.size() ? answers_.at(asked_ - 1) : MsgAnswer::Abort;
    }
    int asked() const { return asked_; }

private:
    QList<MsgAnswer> answers_;
    int asked_ = 0;
};

// A script taken from the input's last bytes (read, not consumed, so that
// seeds stay whole settings files): each byte gives Abort, Retry or Ignore.
inline QList<MsgAnswer> scriptFromTail(const uint8_t *data, size_t size, size_t count)
{
    static const MsgAnswer choice[] = {MsgAnswer::Ignore, MsgAnswer::Retry, MsgAnswer::Abort};
    QList<MsgAnswer> out;
    for (size_t i = 0; i < count && i < size; ++i)
        out << choice[data[size - 1 - i] % 3];
    return out;
}

} // namespace fuzz
