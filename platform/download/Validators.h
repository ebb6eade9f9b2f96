#pragma once
// What the server said identifies the answer that brought a local copy, its
// ETag and its Last-Modified, kept in a small file beside the copy, so that
// the next download may ask for the file only if it changed since.
//
// The record names the copy it was written with (its size, modification time
// and inode): a copy that anything else has changed or replaced since no
// longer matches, and is fetched whole again.
#include <QByteArray>
#include <QString>

struct Validators {
    QByteArray etag;
    QByteArray lastModified;

    bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }
    // A value as it may go into a request header of ours: printable ASCII,
    // no line break, at most MaxLength bytes. Anything else the server sent
    // is not kept.
    static bool usable(const QByteArray &value);
    static constexpr int MaxLength = 512;
};

// The record beside `target`: ".<name>.validators".
QString ValidatorsFile(const QString &target);
// The validators of `target` as it is now; none when there is no record, or
// the record is of another copy.
Validators ReadValidators(const QString &target);
// A good copy has just replaced `target`: records its validators, or, when the
// answer had none, removes the record.
bool WriteValidators(const QString &target, const Validators &validators);
