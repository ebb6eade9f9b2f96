// The settings reader over small files that each show one rule of the scan,
// with a scripted person answering the missing-field question.
#include "settings/ReadSetting.h"
#include "settings/SettingsLoad.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using Answers = QList<MsgAnswer>;

namespace {
// The reader's channels: the statuses it set, and the question answered by `ask`.
struct Channels final : ReaderChannels {
    // The function is copied or moved into the struct, but the lambdas passed here hold references
    // to a test's locals, so those locals must outlive the Channels object.
    explicit Channels(std::function<MsgAnswer()> answer) : ask(std::move(answer)) {}
    QStringList statuses;
    std::function<MsgAnswer()> ask;
    // Appends instead of replacing, so a comparison with a one-element list also proves that the
    // status was set exactly once.
    void setStatus(const QString &text) override { statuses << text; }
    MsgAnswer askMissingField() override { return ask(); }
};
} // namespace

// Qt Test runs a slot once for each row that its "_data" partner fills in. The lookups run over
// fixture files that the tests only read; the one test that changes a settings file writes it into
// a temporary folder, so no run alters the input of another.
class TstReadSetting : public QObject {
    Q_OBJECT

    static QString fixture(const QString &name)
    {
        return testsupport::sourcePath(QStringLiteral("tests/settings/fixtures/") + name);
    }

private slots:
    void lookup_data();
    void lookup();
    void unreadableFile_data();
    void unreadableFile();
    void questionThroughMessageBoxes();
    void oneReaderForManyKeys_data();
    void oneReaderForManyKeys();
    void oneCopyPerLoad_data();
    void oneCopyPerLoad();
};

// Values are streamed in the order of the columns, and QFETCH takes them by column name and type.
// Plain string literals land in the QString columns because Qt Test converts them.
void TstReadSetting::lookup_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("status"); // what the status line got; empty: untouched
    QTest::addColumn<SettingMissing>("missing"); // what the reader tells its caller was missing

    // Rows that expect no question carry this script too. If such a lookup did ask, Abort would
    // end it and the count of questions would fail the row.
    const Answers abort{MsgAnswer::Abort};
    const QString none;
    // What is missing goes together with the other columns: Nothing means no question and no
    // status, Key and Section mean at least one question and no status, Header means the status
    // text and no question.
    const auto found = SettingMissing::Nothing, noKey = SettingMissing::Key, noSection = SettingMissing::Section,
               cutHeader = SettingMissing::Header;

    // Whole keys, compared exactly; only the first "=" separates.
    QTest::newRow("plain key") << "basic.kk" << "config" << "url" << abort
                               << "http://guide.example.com/index.htm" << 0 << none << found;
    QTest::newRow("upper-case key is another key") << "basic.kk" << "config" << "URL" << abort << "upper" << 0 << none << found;
    QTest::newRow("prefix key urlx is another key") << "basic.kk" << "config" << "urlx" << abort << "prefix" << 0 << none << found;
    // The value itself holds two more "=" signs; a split at the last one would give "2" in place
    // of the whole address.
    QTest::newRow("value with further =") << "basic.kk" << "config" << "q" << abort
                                          << "mms://stream.example.com/a?b=1&c=2" << 0 << none << found;
    QTest::newRow("duplicate key: first wins") << "basic.kk" << "config" << "dup" << abort << "first" << 0 << none << found;
    // A missing key ended by Abort also reads as an empty string. The two differ in the count of
    // questions and in what is reported missing, here 0 and Nothing.
    QTest::newRow("empty value is no failure") << "basic.kk" << "config" << "empty" << abort << "" << 0 << none << found;
    // The blank before "=" belongs to the key, so the name without it matches nothing and brings
    // up the question; the next row asks with the blank and finds the value.
    QTest::newRow("url = x: key is 'spaced '") << "basic.kk" << "config" << "spaced" << abort << "" << 1 << none << noKey;
    QTest::newRow("url = x: value keeps its blank") << "basic.kk" << "config" << "spaced " << abort << " x" << 0 << none << found;
    QTest::newRow("url= x: leading blank kept") << "basic.kk" << "config" << "lead" << abort << " x" << 0 << none << found;

    // Sections: the search runs on past the wanted one, never back.
    QTest::newRow("key in a later section") << "basic.kk" << "config" << "onlynb" << abort << "later" << 0 << none << found;
    QTest::newRow("key in an earlier section") << "basic.kk" << "config" << "early" << abort << "" << 1 << none << noKey;
    QTest::newRow("key before the wanted section") << "basic.kk" << "nb" << "url" << abort << "" << 1 << none << noKey;
    // Shows that "early" is in the file, so its failure under "config" above comes from where the
    // search starts and not from an absent key.
    QTest::newRow("first key under the first header") << "basic.kk" << "head" << "early" << abort << "before" << 0 << none << found;
    QTest::newRow("second section") << "basic.kk" << "nb" << "num" << abort << "2" << 0 << none << found;
    // The header is compared exactly, so "Config" is reported as a missing section and not as a
    // missing key.
    QTest::newRow("section names are case-sensitive") << "basic.kk" << "Config" << "url" << abort << "" << 1 << none << noSection;
    QTest::newRow("section missing") << "basic.kk" << "nosuch" << "url" << abort << "" << 1 << none << noSection;

    // The question: Abort ends it, Retry and Ignore bring it back at the end of the file.
    QTest::newRow("missing key, Retry then Abort") << "basic.kk" << "config" << "nokey"
                                                   << Answers{MsgAnswer::Retry, MsgAnswer::Abort} << "" << 2 << none << noKey;
    // Away from the cut-off "=" cases further down, Ignore gives no value: two Ignores and the
    // closing Abort make three questions.
    QTest::newRow("missing key, Ignore then Abort") << "basic.kk" << "config" << "nokey"
                                                    << Answers{MsgAnswer::Ignore, MsgAnswer::Ignore, MsgAnswer::Abort}
                                                    << "" << 3 << none << noKey;

    // A blank or tab after "]" leaves the LF in front of the first key.
    QTest::newRow("blank after ]: first key lost") << "blank_after_bracket.kk" << "config" << "mmstp" << abort << "" << 1 << none << noKey;
    // The stray LF spoils the first key alone, as that key then starts with LF and no longer
    // equals the name asked for. The keys after it are read normally.
    QTest::newRow("blank after ]: second key found") << "blank_after_bracket.kk" << "config" << "url" << abort << "b" << 0 << none << found;
    QTest::newRow("tab after ]: first key lost") << "tab_after_bracket.kk" << "config" << "mmstp" << abort << "" << 1 << none << noKey;
    // A blank line costs the key right after it. The two rows below show that the keys on either
    // side of that one are still found.
    QTest::newRow("blank line before key") << "blank_line.kk" << "config" << "url" << abort << "" << 1 << none << noKey;
    QTest::newRow("key after the blank line's key") << "blank_line.kk" << "config" << "softvol" << abort << "1" << 0 << none << found;
    QTest::newRow("key before the blank line") << "blank_line.kk" << "config" << "mmstp" << abort << "a" << 0 << none << found;

    // Line ends.
    QTest::newRow("last line without CR LF") << "no_final_crlf.kk" << "config" << "url" << abort << "http://x" << 0 << none << found;
    QTest::newRow("CR alone ends a value") << "cr_only.kk" << "config" << "url" << abort << "b" << 0 << none << found;
    QTest::newRow("CR alone, last value") << "cr_only.kk" << "config" << "softvol" << abort << "1" << 0 << none << found;
    QTest::newRow("LF-only file: first key lost") << "lf_only.kk" << "config" << "mmstp" << abort << "" << 1 << none << noKey;
    QTest::newRow("LF-only file: later key lost") << "lf_only.kk" << "config" << "url" << abort << "" << 1 << none << noKey;
    // The key asked for is "mstp", since without a CR the first key is met short of its first
    // letter. Nothing ends its value either, so the lines of url and softvol become part of it,
    // which is why the row above cannot find url.
    QTest::newRow("LF-only file: LF is part of a value")
        << "lf_only.kk" << "config" << "mstp" << abort << "a\nurl=b\nsoftvol=1\n" << 0 << none << found;

    // The end of the file in the middle of a lookup.
    QTest::newRow("empty file") << "empty.kk" << "config" << "url" << abort << "" << 1 << none << noSection;
    // With no header to be met, the section is what is missing. Each Retry leads to one more
    // question, so two of them and the Abort make three.
    QTest::newRow("empty file, Retry then Abort") << "empty.kk" << "config" << "url"
                                                  << Answers{MsgAnswer::Retry, MsgAnswer::Retry, MsgAnswer::Abort}
                                                  << "" << 3 << none << noSection;
    // The key is there but the file ends right after its "=". That counts as a missing key and
    // asks, unlike the empty value of the "empty" row above.
    QTest::newRow("= last in file, Abort") << "eq_last.kk" << "config" << "url" << abort << "" << 1 << none << noKey;
    QTest::newRow("= last in file, Retry then Abort") << "eq_last.kk" << "config" << "url"
                                                      << Answers{MsgAnswer::Retry, MsgAnswer::Abort} << "" << 2 << none << noKey;
    // Here Ignore ends the lookup after one question and returns "a", the value skipped last on
    // the way. The key is still reported missing, so a caller must not take a non-empty value as
    // proof that the key was found.
    QTest::newRow("= last in file, Ignore: last skipped value")
        << "eq_last.kk" << "config" << "url" << Answers{MsgAnswer::Ignore} << "a" << 1 << none << noKey;
    // With no earlier value to fall back on, the same answer gives an empty string.
    QTest::newRow("= last in file, Ignore, nothing skipped")
        << "eq_last_first.kk" << "config" << "url" << Answers{MsgAnswer::Ignore} << "" << 1 << none << noKey;
    // A header that breaks off is reported through the status line and without a question, as an
    // unreadable file is.
    QTest::newRow("header without its line end") << "short_header.kk" << "config" << "url" << abort
                                                 << "" << 0 << QStringLiteral("配置文件节点未找到") << cutHeader;

    // Code page 936 text.
    QTest::newRow("GBK value") << "gbk.kk" << "config" << "notice" << abort << QStringLiteral("今晚八点特别节目") << 0 << none << found;
    QTest::newRow("GBK section, one character per double byte")
        << "gbk.kk" << QStringLiteral("节目") << "n1name" << abort << QStringLiteral("早间音乐") << 0 << none << found;
    QTest::newRow("GBK key in section") << "gbk.kk" << QStringLiteral("节目") << "n1nj" << abort
                                        << QStringLiteral("主持人甲") << 0 << none << found;
    QTest::newRow("four-byte character, then a header cut short")
        << "fourbyte_before_cut_header.kk" << "" << "url" << abort << "" << 0 << QStringLiteral("配置文件节点未找到")
        << cutHeader;
    // The bad byte is replaced by one character and the "b" after it survives, so a decoding error
    // does not cut the value short.
    QTest::newRow("invalid byte becomes a replacement") << "gbk.kk" << "config" << "bad" << abort
                                                        << QStringLiteral("a\uFFFDb") << 0 << none << found;
}

void TstReadSetting::lookup()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(Answers, answers);
    QFETCH(QString, expected);
    QFETCH(int, asked);
    QFETCH(QString, status);
    QFETCH(SettingMissing, missing);

    int askedCount = 0;
    Channels io([&] {
        // Counted before the script is consulted, so a surplus question shows up in the comparison
        // below even though it is answered with Abort: one scripted answer and two questions give
        // 2 against an expected 1.
        ++askedCount;
        // A reader that keeps asking after the script ran out is a fault; end it.
        if (askedCount > answers.size() || askedCount > 20)
            return MsgAnswer::Abort;
        // The count is already raised, hence the minus one; the check above keeps the index inside
        // the script.
        return answers.at(askedCount - 1);
    });

    // A new reader for every row, so no result can depend on a lookup made before it.
    const SettingLookup got = SettingsReader(fixture(file), io).lookup(section, key);
    QCOMPARE(got.value, expected);
    QCOMPARE(got.missing, missing);
    QCOMPARE(askedCount, asked);
    QCOMPARE(io.statuses, status.isEmpty() ? QStringList() : QStringList{status});
}

void TstReadSetting::unreadableFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/lumo/settingLumo.kk");
    // A path that exists but cannot be read as a file must end like a missing one.
    QTest::newRow("a folder") << testsupport::sourcePath(QStringLiteral("tests/settings/fixtures"));
}

void TstReadSetting::unreadableFile()
{
    QFETCH(QString, path);
    int askedCount = 0;
    Channels io([&] { ++askedCount; return MsgAnswer::Abort; });
    QCOMPARE(ReadSetting(path, QStringLiteral("config"), QStringLiteral("url"), io), QString());
    // Checked before the second read, which goes through the same channels and may add to the
    // list.
    QCOMPARE(io.statuses, QStringList{QStringLiteral("配置文件节点未找到")});
    QCOMPARE(askedCount, 0);
    // ReadSetting returns just the text, so the reason for the failure has to be taken from the
    // reader itself.
    const SettingLookup got = SettingsReader(path, io).lookup(QStringLiteral("config"), QStringLiteral("url"));
    QCOMPARE(got.missing, SettingMissing::File);
    QCOMPARE(got.value, QString());
    QCOMPARE(askedCount, 0);
}

void TstReadSetting::questionThroughMessageBoxes()
{
    ScriptedMessageBoxes boxes;
    boxes.answers = {MsgAnswer::Retry, MsgAnswer::Abort};
    // Joins the reader's question to the message boxes: the Retry scripted first must reach the
    // reader and bring the second box.
    Channels io([&] { return AskMissingField(boxes); });
    QCOMPARE(ReadSetting(fixture(QStringLiteral("basic.kk")), QStringLiteral("config"), QStringLiteral("nokey"), io),
             QString());
    QCOMPARE(boxes.asked.size(), 2);
    for (const auto &a : boxes.asked) {
        QCOMPARE(a.text, QStringLiteral("在文件中没有找到所要查找的字段"));
        QCOMPARE(a.title, QStringLiteral("错误信息"));
        QCOMPARE(a.buttons, MsgButtons::AbortRetryIgnore);
        QCOMPARE(a.icon, MsgIcon::None);
    }
    // Same channels and boxes as before. The single status below therefore also proves that the
    // missing key set none, and the unchanged count of boxes that an unreadable file asks nothing.
    ReadSetting(QStringLiteral("/nonexistent/x.kk"), QStringLiteral("config"), QStringLiteral("url"), io);
    QCOMPARE(io.statuses, QStringList{QStringLiteral("配置文件节点未找到")});
    QCOMPARE(boxes.asked.size(), 2);
}

// A load reads many keys through one reader; each answer is the one a fresh
// read of that key gives, in any order, with questions in between.
void TstReadSetting::oneReaderForManyKeys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lookups"); // "section/key"
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("asked");

    // The keys jump forward to "nb", back to "config" and then to the earlier "head"; a reader
    // that went on from its last position would miss them.
    QTest::newRow("keys in file order and back")
        << "basic.kk" << QStringList{"config/url", "nb/num", "config/URL", "head/early", "config/dup"} << Answers{}
        << QStringList{"http://guide.example.com/index.htm", "2", "upper", "before", "first"} << 0;
    // Both "nokey" and "nb/url" ask, the second because url stands before the section named. The
    // key between them is still found after an Abort.
    QTest::newRow("a missing key between found ones")
        << "basic.kk" << QStringList{"config/url", "config/nokey", "config/lead", "nb/url"} << Answers{MsgAnswer::Abort, MsgAnswer::Abort}
        << QStringList{"http://guide.example.com/index.htm", "", " x", ""} << 2;
    // Both lookups must give "a": the value skipped last is worked out within each scan, and a
    // repeated lookup asks again.
    QTest::newRow("Ignore at the end gives that scan's last value")
        << "eq_last.kk" << QStringList{"config/url", "config/url"} << Answers{MsgAnswer::Ignore, MsgAnswer::Ignore}
        << QStringList{"a", "a"} << 2;
    QTest::newRow("two sections, GBK")
        << "gbk.kk" << QStringList{QStringLiteral("节目/n1name"), "config/notice", QStringLiteral("节目/n1nj")}
        << Answers{} << QStringList{QStringLiteral("早间音乐"), QStringLiteral("今晚八点特别节目"), QStringLiteral("主持人甲")} << 0;
    QTest::newRow("header cut short, then a whole section")
        << "short_header.kk" << QStringList{"config/url", "config/url"} << Answers{} << QStringList{"", ""} << 0;
}

void TstReadSetting::oneReaderForManyKeys()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lookups);
    QFETCH(Answers, answers);
    QFETCH(QStringList, expected);
    QFETCH(int, asked);

    int askedCount = 0;
    Channels io([&] {
        ++askedCount;
        return askedCount <= answers.size() ? answers.at(askedCount - 1) : MsgAnswer::Abort;
    });
    // Made outside the loop on purpose, as the test is about what one lookup leaves behind for the
    // next.
    SettingsReader reader(fixture(file), io);
    QStringList got;
    // Splits at the first "/": "config/url" gives section "config" and key "url". A section name
    // holding a "/" could not be written in this table.
    for (const QString &lookup : lookups)
        got << reader.read(lookup.section(QLatin1Char('/'), 0, 0), lookup.section(QLatin1Char('/'), 1));
    QCOMPARE(got, expected);
    QCOMPARE(askedCount, asked);
}

// A load reads one copy of the file from its first key to its last, the
// programme table's reader included, even when the file changes meanwhile
// (the download replaces it only between loads, but events run under the
// question); the next load reads the file anew.
void TstReadSetting::oneCopyPerLoad_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<int>("asked");

    QTest::newRow("Abort") << Answers{MsgAnswer::Abort} << 1;
    // The file is replaced during the first question and the new one has the notice. The Retry
    // must still fail to find it and ask a second time, which shows that scanning again does not
    // mean reading the file again.
    QTest::newRow("Retry, then Abort") << Answers{MsgAnswer::Retry, MsgAnswer::Abort} << 2;
}

void TstReadSetting::oneCopyPerLoad()
{
    QFETCH(Answers, answers);
    QFETCH(int, asked);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settingLumo.kk"));
    const QString other = dir.filePath(QStringLiteral("other.kk"));
    using testsupport::SettingsText;
    // The notice is left out so that looking it up brings the question, which is the moment the
    // file gets replaced.
    QVERIFY(SettingsText().with("url", "http://old.example.com/").without("notice").writeTo(path));
    QVERIFY(SettingsText().with("url", "http://other.example.com/").writeTo(other));
    const QString config = QStringLiteral("config"), url = QStringLiteral("url"), notice = QStringLiteral("notice");

    int askedCount = 0;
    Channels io([&] {
        // Only the first question rewrites the file, while the lookup that asked is still running;
        // from then on the disk holds the new address and a notice.
        if (++askedCount == 1)
            SettingsText().with("url", "http://new.example.com/").with("notice", "new").writeTo(path);
        return askedCount <= answers.size() ? answers.at(askedCount - 1) : MsgAnswer::Abort;
    });
    {
        // The block sets the length of the load: this reader stays alive through all the checks
        // inside, and the reader made after the block starts anew.
        SettingsReader load(path, io);
        QCOMPARE(load.read(config, url), QStringLiteral("http://old.example.com/"));
        QCOMPARE(load.lookup(config, notice).missing, SettingMissing::Key);
        QCOMPARE(askedCount, asked);
        // The disk already holds the new address here, so the old one can come only from the copy
        // taken at the start.
        QCOMPARE(load.read(config, url), QStringLiteral("http://old.example.com/"));
        // Built after the file was replaced, yet it must see the old address, because it names the
        // same path while the first reader still lives.
        SettingsReader table(path, io); // made during the load
        QCOMPARE(table.read(config, url), QStringLiteral("http://old.example.com/"));
        SettingsReader elsewhere(other, io); // another file is another copy
        QCOMPARE(elsewhere.read(config, url), QStringLiteral("http://other.example.com/"));
    }
    // The readers of the load are gone by now, so the same path gives the new contents. Both keys
    // are found, and the count of questions stays where the load left it.
    SettingsReader next(path, io);
    QCOMPARE(next.read(config, url), QStringLiteral("http://new.example.com/"));
    QCOMPARE(next.read(config, notice), QStringLiteral("new"));
    QCOMPARE(askedCount, asked);
}

// Runs with a QCoreApplication and no windows, which is enough since the boxes are scripted. The
// include after it brings in the moc code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TstReadSetting)
#include "tst_readsetting.moc"
