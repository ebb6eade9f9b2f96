#pragma once
// One running player per user: a lock file in the user's runtime folder,
// held for the life of the process and released by the system if it dies.
#include <QString>
#include <memory>

class QLockFile;

class SingleInstance {
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    // True when this process now holds the lock; false when another one does.
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};
