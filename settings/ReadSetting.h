#pragma once
// Looks up one key of one section in the local settings copy. The scanner
// follows the fixed rules the station's server writes its file for (CR LF line
// ends, nothing around "=", no blank line under a header); it is not a general
// INI parser. Its two side channels, the status line and the question about a
// missing field, are handed in so that it runs without any window.
#include "platform/desktop/MsgAnswer.h"

#include <QString>
#include <atomic>
#include <memory>

// The reader's two side channels; the main window answers both.
class ReaderChannels {
public:
    virtual ~ReaderChannels() = default;
    virtual void setStatus(const QString &text) = 0; // caption of Label5 on the main window
    virtual MsgAnswer askMissingField() = 0;         // modal Abort/Retry/Ignore question
};

// What a lookup did not find, and so which side channel a read uses.
enum class SettingMissing {
    Nothing, // found; its value may be empty
    File,    // the file cannot be read: the status text, no question
    Header,  // the section's header is cut off by the end of the file: the status text, no question
    Section, // no header of the section: the scan for the key starts at the end; the question
    Key,     // the scan reached the end of the file without the key: the question
};

struct SettingLookup {
    QString value;
    SettingMissing missing = SettingMissing::Nothing;
    bool found() const { return missing == SettingMissing::Nothing; }
};

// The settings file read and decoded once, with what a scan of it finds
// worked out once for all keys: where each section's keys begin, and from each
// such place the first value of every key. Answers lookups without any side
// channel, on any thread (one thread at a time). The file is read when the
// copy is made; a change to it afterwards is not seen.
class SettingsCopy {
public:
    // Reads and decodes path. With `stop`, the work polls it and gives up
    // once it is set: stopped() is then true and nothing more is found.
    explicit SettingsCopy(const QString &path, const std::atomic<bool> *stop = nullptr);
    ~SettingsCopy();
    SettingsCopy(const SettingsCopy &) = delete;
    SettingsCopy &operator=(const SettingsCopy &) = delete;

    const QString &path() const { return path_; }
    bool readable() const { return readable_; }
    bool stopped() const;
    // Whether the bytes are text in the station's code page (936). Its one
    // character that GB18030 lacks, the byte 0x80 standing alone, counts as
    // text; it is read as U+FFFD like any byte that is not.
    bool inCodePage() const { return inCodePage_; }

    SettingLookup find(const QString &section, const QString &key);

    // How the scan for a missing key meets the end of the file, for the
    // answers to the question: the text after the last complete line up to
    // "=" or the end, and the last value the scan read (any key's).
    struct ScanEnd {
        QString key;
        QString lastValue;
    };
    ScanEnd scanEnd(const QString &section);

private:
    struct Text;
    struct Keys;
    const Keys *keysOf(const QString &section, SettingMissing &missing);

    QString path_;
    bool readable_ = false;
    bool inCodePage_ = false;
    std::unique_ptr<Text> text_;
};

// The reader for the keys of one load: a load reads many keys (five for each
// programme of the weekly table), and every one is answered from one decoded
// copy of the file. Every answer is the one a fresh scan of the file would
// give, status texts and questions included.
//
// A reader made while another reader of the same file is alive on this
// thread reads that reader's copy: the programme table's reader, made at the
// end of a load, reads what the rest of the load read. The copy is kept under
// the missing-field question too, though events run there: the settings copy
// is only ever replaced between two loads, never during one. Keep a reader no
// longer than the load it serves; the next load reads the file anew.
class SettingsReader {
public:
    SettingsReader(QString path, ReaderChannels &io);
    // Reads a copy made already (on another thread, say), with these channels.
    SettingsReader(std::shared_ptr<SettingsCopy> copy, ReaderChannels &io);
    ~SettingsReader();
    SettingsReader(const SettingsReader &) = delete;
    SettingsReader &operator=(const SettingsReader &) = delete;

    // The value, after the status text or the question where the key was not
    // found, and what was missing. The value is empty when the file is
    // unreadable or the key was not found, unless the question's Ignore gave
    // the scan's last value (see ReadSetting).
    SettingLookup lookup(const QString &section, const QString &key);
    QString read(const QString &section, const QString &key) { return lookup(section, key).value; }

private:
    QString path_;
    ReaderChannels &io_;
    std::shared_ptr<SettingsCopy> copy_;
};

// One key read on its own: opens, scans and closes the file.
QString ReadSetting(const QString &path, const QString &section, const QString &key,
                    ReaderChannels &io);

// Status text for a settings file that cannot be read.
inline const QString &SettingsNodeNotFoundText()
{
    static const QString text = QStringLiteral("配置文件节点未找到");
    return text;
}
