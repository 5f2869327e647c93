/*
 * Checks the text helpers with strings whose UTF-16 units, Unicode scalars and visible characters
 * differ in number, since each helper counts or compares at one particular level. Detection and
 * replacement of control characters work on scalars, comparison follows canonical equivalence, and
 * cutting counts visible characters. The title tests then cover these steps together: replace,
 * trim and cut, with a fallback when nothing is left.
 */
#include "collections/TextHelpers.h"

#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Built scalar by scalar: QString::fromUcs4 would take a leading U+FEFF for a byte-order mark.
QString scalars(std::initializer_list<char32_t> list)
{
    QString text;
    // A scalar above U+FFFF is appended as a surrogate pair, so U+1F600 adds two units to the
    // string.
    for (const char32_t scalar : list)
        text.append(QChar::fromUcs4(scalar));
    return text;
}

const QString eAcute = scalars({0xE9});
// Looks the same as eAcute and is canonically equivalent to it, but has two units instead of one,
// so a plain comparison calls them different.
const QString eCombining = scalars({u'e', 0x301});
const QString flag = scalars({0x1F1EB, 0x1F1F7}); // two regional indicators: one character
const QString personWithLaptop = scalars({0x1F9D1, 0x200D, 0x1F4BB});

} // namespace

class TstTextHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hiddenCharacters_data();
    void hiddenCharacters();
    void containsString_data();
    void containsString();
    void stringPrefix_data();
    void stringPrefix();
    void replaceControlCharacters();
    void pocketTitle_data();
    void pocketTitle();
};

// Whatever counts as a control character must count in the second column as well; plain and
// Unicode spaces count only there.
void TstTextHelpers::hiddenCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("whitespaceOrControl");
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("word") << u"Hello"_s << false << false;
    QTest::newRow("tab") << u"\t"_s << true << true;
    QTest::newRow("line feed") << u"\n"_s << true << true;
    QTest::newRow("carriage return") << u"\r"_s << true << true;
    QTest::newRow("U+0085") << scalars({0x85}) << true << true;
    // Invisible format characters such as this one are treated as controls, although they are not
    // in the classic control ranges.
    QTest::newRow("soft hyphen") << scalars({0xAD}) << true << true;
    QTest::newRow("zero-width space") << scalars({0x200B}) << true << true;
    QTest::newRow("zero-width joiner") << scalars({0x200D}) << true << true;
    QTest::newRow("byte-order mark") << scalars({0xFEFF}) << true << true;
    // Stored as a surrogate pair, so it is found only if the text is read scalar by scalar.
    QTest::newRow("tag beyond the basic plane") << scalars({u'a', 0xE0001}) << true << true;
    QTest::newRow("space") << u"a b"_s << false << true;
    QTest::newRow("no-break space") << scalars({0xA0}) << false << true;
    QTest::newRow("line separator") << scalars({0x2028}) << false << true;
    QTest::newRow("ideographic space") << scalars({0x3000}) << false << true;
    QTest::newRow("accented letters") << eAcute + eCombining << false << false;
}

void TstTextHelpers::hiddenCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, control);
    QFETCH(bool, whitespaceOrControl);
    QCOMPARE(containsControlCharacter(text), control);
    QCOMPARE(containsWhitespaceOrControl(text), whitespaceOrControl);
}

void TstTextHelpers::containsString_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty list") << QStringList() << u"http"_s << false;
    QTest::newRow("exact") << QStringList {u"http"_s, u"https"_s} << u"https"_s << true;
    QTest::newRow("never by case") << QStringList {u"http"_s, u"https"_s} << u"HTTP"_s << false;
    QTest::newRow("canonical equivalence") << QStringList {eAcute} << eCombining << true;
    QTest::newRow("equivalence the other way") << QStringList {u"."_s, eCombining} << eAcute << true;
    QTest::newRow("prefix is not equal") << QStringList {u".."_s} << u"."_s << false;
}

void TstTextHelpers::containsString()
{
    QFETCH(QStringList, list);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // The qualification is needed because the test slot of the same name hides the function inside
    // this class.
    QCOMPARE(plenk::containsString(list, text), expected);
}

void TstTextHelpers::stringPrefix_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedCharacters");
    QTest::newRow("300 letters to 240") << u"a"_s << 300 << 240 << 240;
    QTest::newRow("exactly 240 is whole") << u"a"_s << 240 << 240 << 240;
    QTest::newRow("shorter is whole") << u"a"_s << 10 << 240 << 10;
    // A flag is four UTF-16 units, so 300 of them make 1200 units and the expected prefix 960.
    // Cutting by units would keep just 60 flags.
    QTest::newRow("flags count as one each") << flag << 300 << 240 << 240;
    QTest::newRow("combining accents count as one each") << eCombining << 300 << 240 << 240;
    QTest::newRow("zero") << u"a"_s << 5 << 0 << 0;
}

void TstTextHelpers::stringPrefix()
{
    QFETCH(QString, unit);
    QFETCH(int, repeat);
    QFETCH(int, count);
    QFETCH(int, expectedCharacters);
    const QString text = unit.repeated(repeat);
    QCOMPARE(plenk::stringPrefix(count, text), unit.repeated(expectedCharacters));
}

void TstTextHelpers::replaceControlCharacters()
{
    QCOMPARE(plenk::replaceControlCharacters(QString()), QStringList());
    // Five scalars give five list entries. The emoji stays one entry despite its two units, while
    // NUL, joiner and tab each become a space.
    const QString text = scalars({u'a', 0, 0x1F600, 0x200D, u'\t'});
    QCOMPARE(plenk::replaceControlCharacters(text), (QStringList {u"a"_s, u" "_s, scalars({0x1F600}), u" "_s, u" "_s}));
}

void TstTextHelpers::pocketTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString fallback = u"A little something"_s;
    QTest::newRow("empty") << QString() << fallback;
    QTest::newRow("only white space") << u"  \t\r\n "_s << fallback;
    QTest::newRow("only control characters") << scalars({0, 1, 0x7F, 0x200B}) << fallback;
    QTest::newRow("NUL inside") << scalars({u'a', 0, u'b'}) << u"a b"_s;
    // The carriage return and line feed are replaced one by one, and with the space after them
    // make three spaces. Inner runs are kept; only the ends are trimmed.
    QTest::newRow("line breaks become spaces") << u"  Hello\r\n world  "_s << u"Hello   world"_s;
    // The joiner is a control character and becomes a space, so one visible character turns into
    // two separate ones.
    QTest::newRow("joiners fall apart") << personWithLaptop << scalars({0x1F9D1}) + u' ' + scalars({0x1F4BB});
    QTest::newRow("241 letters") << u"x"_s.repeated(241) << u"x"_s.repeated(240);
    QTest::newRow("a title of 200 letters") << u"y"_s.repeated(200) << u"y"_s.repeated(200);
    // The cut at 240 leaves 239 letters and one space, which is then trimmed. Trimming only before
    // the cut would leave that space at the end.
    QTest::newRow("space at the cut is trimmed") << u"z"_s.repeated(239) + u"  tail"_s << u"z"_s.repeated(239);
    QTest::newRow("flags cut by character") << flag.repeated(250) << flag.repeated(240);
}

void TstTextHelpers::pocketTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString title = plenk::pocketTitle(text);
    QCOMPARE(title, expected);
    // Applying the function again must change nothing, so a finished title can be passed through
    // it once more.
    QCOMPARE(plenk::pocketTitle(title), title); // every title is its own title
}

QTEST_GUILESS_MAIN(TstTextHelpers)
#include "tst_texthelpers.moc"
