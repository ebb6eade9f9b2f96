#pragma once
// Looks up one key of one section in the local settings copy. The scanner
// follows the fixed rules the station's server writes its file for (CR LF line
// ends, nothing around "=", no blank line under a header); it is not a general
// INI parser. Its two side channels, the status line and the question about a
// missing field, are handed in so that it runs without any window.
#include "platform/MessageBox.h"

#include <QString>
#include <memory>

// The reader's two side channels; the main window answers both.
class ReaderChannels {
public:
    virtual ~ReaderChannels() = default;
    virtual void setStatus(const QString &text) = 0; // caption of Label5 on the main window
    virtual MsgAnswer askMissingField() = 0;         // modal Abort/Retry/Ignore question
};

// The reader for the keys of one load. A load reads many keys (five for each
// programme of the weekly table), and opening and decoding the whole file for
// each made a large table take minutes; this reader decodes the file once and
// answers every further key from that copy. Every answer is the one a fresh
// scan of the file would give, questions and status texts included.
//
// The copy is dropped whenever the missing-field question was asked: events
// run under that modal box, and a download finishing meanwhile may have
// replaced the file, which the next key must then see. Keep a reader no longer
// than the load it serves.
class SettingsReader {
public:
    SettingsReader(QString path, ReaderChannels &io);
    ~SettingsReader();
    SettingsReader(const SettingsReader &) = delete;
    SettingsReader &operator=(const SettingsReader &) = delete;

    // The value text, or the empty string when the file is unreadable or the
    // key was not found (after the question was answered with Abort).
    QString read(const QString &section, const QString &key);

private:
    struct Decoded;
    QString path_;
    ReaderChannels &io_;
    std::unique_ptr<Decoded> file_;
};

// One key read on its own: opens, scans and closes the file.
QString ReadSetting(const QString &path, const QString &section, const QString &key,
                    ReaderChannels &io);

// The missing-field question through MessageBoxes: text "在文件中没有找到所要查找的字段",
// title "错误信息", Abort/Retry/Ignore, no icon.
MsgAnswer AskMissingField(MessageBoxes &boxes);

// Status text for a settings file that cannot be read.
inline const QString &SettingsNodeNotFoundText()
{
    static const QString text = QStringLiteral("配置文件节点未找到");
    return text;
}
