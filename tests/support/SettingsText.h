#pragma once
// The settings file as the station writes it, for tests and benchmarks: GBK
// text, CR LF line ends, nothing around "=", no blank line under a header.
// It starts as the smallest file a load reads whole (section config with the
// nine keys the loader reads, section nb with num=0) and takes overrides: a
// key's value changed, a key's line left out, a raw line added, a programme
// table of any size. The next key the loader reads is one change here.
//
//   SettingsText().with("softvol", "2").without("noticeurl").writeTo(path);
//   SettingsText().withProgrammes(1000, SettingsText::Names::Without).bytes();
#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

class SettingsText {
public:
    // Whether the programmes of a table carry their name and nj keys.
    enum class Names { With, Without };

    // Section config: mmstp=mms://stream.example.com/fm,
    // mmswl=mms://stream.example.com/net, url=http://guide.example.com/index.htm,
    // inivol=50, softvol=1, softdownurl=http://download.example.com/player-setup.exe,
    // notice=今晚八点特别节目, noticeurl=http://guide.example.com/notice.htm,
    // noticedate=2008-01-05; section nb: num=0.
    SettingsText();

    // num=n and n programmes after it, replacing any table before: programme i
    // is n<i>name=节目<i>, n<i>nj=主持人<i>, n<i>starttime=HH:00:00,
    // n<i>endtime=HH:30:00 with HH = (i + 7) mod 24 in two digits, n<i>week=i mod 7
    // (programme 1: Monday 08:00:00 to 08:30:00).
    SettingsText &withProgrammes(int n, Names names = Names::With);

    // A new value for a key the file holds (a config key, num or a programme's
    // key): text is written as GBK, bytes as they are.
    SettingsText &with(const QByteArray &key, const QString &value);
    SettingsText &with(const QByteArray &key, const char *value) { return with(key, QString::fromUtf8(value)); }
    SettingsText &withBytes(const QByteArray &key, const QByteArray &value);
    // The key's line left out.
    SettingsText &without(const QByteArray &key);
    // A line of bytes (its CR LF is added) right after the line of `after`: a
    // key, or a header such as "[nb]".
    SettingsText &withLineAfter(const QByteArray &after, const QByteArray &line);

    // The keys of section config the loader reads, in the order of the file.
    static QList<QByteArray> configKeys();

    QByteArray bytes() const;
    // Writes bytes() over path; false when it cannot.
    bool writeTo(const QString &path) const;

private:
    struct Line {
        QByteArray key;   // a setting's key; for any other line the whole line
        QByteArray value; // a setting's value
        bool setting = true;
    };
    qsizetype indexOf(const QByteArray &key) const; // fails the test run on an unknown key
    QList<Line> lines_;
};

// Text as the station's GBK bytes.
QByteArray gbkBytes(const QString &text);

// A whole file after which start-up asks nothing and shows no notice: every
// address (both channels, the guide page, the download, the notice's) on a
// loopback port that refuses, the notice's date long past.
QByteArray quietSettings();

} // namespace testsupport
