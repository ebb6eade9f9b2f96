#pragma once
// Looks up one key of one section in the local settings copy. The scanner
// follows the fixed rules the station's server writes its file for (CR LF line
// ends, nothing around "=", no blank line under a header); it is not a general
// INI parser. Its two side channels, the status line and the question about a
// missing field, are handed in so that it runs without any window.
#include "MessageBox.h"

#include <QString>
#include <functional>

struct ReaderChannels {
    std::function<void(const QString &)> setStatus;  // caption of Label5 on the main window
    std::function<MsgAnswer()> askMissingField;       // modal Abort/Retry/Ignore question
};

// The value text, or the empty string when the file is unreadable or the key
// was not found (after the question was answered with Abort). Opens, scans and
// closes the file on every call; nothing is cached.
QString ReadSetting(const QString &path, const QString &section, const QString &key,
                    const ReaderChannels &io);

// A ReaderChannels that asks through a MessageBoxes (text "在文件中没有找到所要查找的字段",
// title "错误信息", Abort/Retry/Ignore, no icon) and sets the status through setStatus.
ReaderChannels MakeReaderChannels(MessageBoxes &boxes, std::function<void(const QString &)> setStatus);

// Status text for a settings file that cannot be read.
inline const QString &SettingsNodeNotFoundText()
{
    static const QString text = QStringLiteral("配置文件节点未找到");
    return text;
}
