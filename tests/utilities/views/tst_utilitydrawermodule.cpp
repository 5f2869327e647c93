/*
 * Drives the utility drawer through its widgets with a real image controller and real files in a
 * temporary folder; only the file panels and the sound output are replaced. A click opens a panel,
 * the presenter keeps its completion, and the test's answer lets the module go on to read or
 * write. That work may end later, so the tests wait for panelIsOpen() to turn false before they
 * look at the result. The logged cues are compared as whole lists, so a sound too many fails as
 * surely as a missing one.
 */
#include "utilities/views/UtilityDrawerModule.h"

#include "sound/RecordingSoundBackend.h"
#include "ui/DrawnText.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"
#include "utilities/UtilityImageController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;

namespace {

// Holds each panel's completion until the test answers it.
class AnsweringPresenter final : public UtilityFilePresenter {
public:
    // There is room for one completion: a second request before the answer would replace the
    // first.
    void chooseImage(QWidget *, std::function<void(std::optional<QUrl>)> done) override { pending = std::move(done); }
    void chooseDestination(
        QWidget *, const QString &name, UtilityImageFormat, std::function<void(std::optional<QUrl>)> done) override
    {
        suggested = name;
        pending = std::move(done);
    }
    // Gives the panel's result, with nullopt standing for a cancelled panel. A request must be
    // pending, since calling an empty std::function throws.
    void answer(std::optional<QUrl> url)
    {
        // The completion is moved out and the member cleared before the call, so a new panel
        // opened from inside it can store its own completion without losing it afterwards.
        auto done = std::move(pending);
        pending = {};
        done(std::move(url));
    }
    std::function<void(std::optional<QUrl>)> pending;
    QString suggested;
};

// The module is declared after the controller and the sound service it refers to, so it is
// destroyed before them.
struct Rig {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    QStringList calls;
    std::unique_ptr<SoundService> sound
        = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    UtilityImageController controller;
    AnsweringPresenter *presenter = nullptr;
    int backRequests = 0;
    std::unique_ptr<UtilityDrawerModule> module;
    QTemporaryDir dir;

    Rig()
    {
        auto answering = std::make_unique<AnsweringPresenter>();
        // The module takes ownership below, so this pointer is fetched first and stays good while
        // the module lives.
        presenter = answering.get();
        module = std::make_unique<UtilityDrawerModule>(
            controller, *sound, [this] { ++backRequests; }, std::move(answering));
        module->resize(800, 1400);
        // Building the module may log calls; clearing them lets each test compare the complete
        // list.
        calls.clear();
    }
    template<typename T> T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    // Tells whether the widget would show if the module did, since the module itself is never
    // opened here.
    bool shown(const QString &name) const { return find<QWidget>(name)->isVisibleTo(module.get()); }
    // Writes a real 400 by 200 PNG and returns its path. The 2:1 shape makes a scaled size easy to
    // predict: a long edge of 100 gives a height of 50.
    QString image(const QString &name)
    {
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = dir.filePath(name);
        picture.save(path, "PNG");
        return path;
    }
    // Goes through a whole choice: click, answer, then wait until the module has finished with the
    // file. It returns after a refused file too, so the caller checks the outcome.
    void chooseImage(const QString &path)
    {
        find<QAbstractButton>(u"utility.choose"_qs)->click();
        presenter->answer(QUrl::fromLocalFile(path));
        QTRY_VERIFY(!module->panelIsOpen());
    }
};

} // namespace

class tst_UtilityDrawerModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesTheLongEdge_data();
    void parsesTheLongEdge();
    void choosingFollowsTheStateTable();
    void optionsFollowTheGuards();
    void savingShowsTheNewCopy();
    void checkBoxTakesTheSpacesColours();
};

// The rules in the table: blanks around the number are dropped, one sign is allowed, and text that
// is not a whole number in ASCII digits, or does not fit in 64 bits, gives 0.
void tst_UtilityDrawerModule::parsesTheLongEdge_data()
{
    QTest::addColumn<QString>("text");
    // The values in the rows are LL literals because Qt Test wants their type to be exactly the
    // column's.
    QTest::addColumn<qint64>("expected");
    QTest::newRow("letters") << u"abc"_qs << 0LL;
    QTest::newRow("empty") << QString() << 0LL;
    QTest::newRow("blanks") << u"   "_qs << 0LL;
    QTest::newRow("between blanks") << u" 12 "_qs << 12LL;
    QTest::newRow("plus") << u"+5"_qs << 5LL;
    QTest::newRow("minus") << u"-3"_qs << -3LL;
    // Too large for 64 bits, whose maximum has nineteen digits. The result is 0, not the nearest
    // value that fits.
    QTest::newRow("twenty nines") << QString(20, u'9') << 0LL;
    QTest::newRow("decimal") << u"1.5"_qs << 0LL;
    QTest::newRow("two signs") << u"+-5"_qs << 0LL;
    QTest::newRow("sign alone") << u"-"_qs << 0LL;
    // The minimum's magnitude is one more than the maximum, so a parser that reads the digits as a
    // positive number and then negates it would miss this row.
    QTest::newRow("64-bit minimum") << u"-9223372036854775808"_qs << std::numeric_limits<qint64>::min();
    QTest::newRow("64-bit maximum") << u"9223372036854775807"_qs << std::numeric_limits<qint64>::max();
    // Unicode counts these as decimal digits too, so a general digit test would let them through.
    QTest::newRow("non-ASCII digits") << u"\u0661\u0662"_qs << 0LL;
}

void tst_UtilityDrawerModule::parsesTheLongEdge()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(parseLongEdge(text), expected);
}

void tst_UtilityDrawerModule::choosingFollowsTheStateTable()
{
    Rig rig;
    QVERIFY(rig.shown(u"utility.empty"_qs));
    QVERIFY(!rig.shown(u"utility.sourcePanel"_qs));
    QVERIFY(!rig.shown(u"utility.clear"_qs));

    // Cancelled: nothing is read, the panel closes with its cue.
    rig.find<QAbstractButton>(u"utility.choose"_qs)->click();
    // The panel counts as open from the click until its answer has been dealt with, which is what
    // blocks the second click below.
    QVERIFY(rig.module->panelIsOpen());
    QCOMPARE(rig.calls, QStringList({u"play(panelOpen)"_qs}));
    rig.find<QAbstractButton>(u"utility.choose"_qs)->click(); // refused while the panel is up
    rig.presenter->answer(std::nullopt);
    QVERIFY(!rig.module->panelIsOpen());
    // One open and one close: the refused click left no sound and no second panel.
    QCOMPARE(rig.calls, QStringList({u"play(panelOpen)"_qs, u"play(panelClose)"_qs}));

    // A refused file: the controller's message, no success.
    rig.calls.clear();
    rig.chooseImage(rig.dir.filePath(u"absent.png"_qs));
    QVERIFY(rig.shown(u"utility.error"_qs));
    QCOMPARE(rig.find<QWidget>(u"utility.error"_qs)->accessibleName(), message(UtilityImageError::invalidSelection));
    // The close cue belongs to cancelling. A file that was picked but cannot be used logs only the
    // opening, and the message tells the rest.
    QCOMPARE(rig.calls, QStringList({u"play(panelOpen)"_qs}));

    rig.calls.clear();
    rig.chooseImage(rig.image(u"photo.png"_qs));
    // Success takes the place of the close cue, and choosing a good file also removes the earlier
    // error.
    QCOMPARE(rig.calls, QStringList({u"play(panelOpen)"_qs, u"play(success)"_qs}));
    QVERIFY(!rig.shown(u"utility.error"_qs));
    QVERIFY(!rig.shown(u"utility.empty"_qs));
    QVERIFY(rig.shown(u"utility.sourcePanel"_qs) && rig.shown(u"utility.outputPanel"_qs));
    QCOMPARE(rig.find<RetroButton>(u"utility.choose"_qs)->text(), u"Choose another"_qs);
    QCOMPARE(rig.find<QLabel>(u"utility.sourceName"_qs)->text(), u"photo.png"_qs);
    QVERIFY(rig.find<QLabel>(u"utility.sourceDimensions"_qs)->text().startsWith(u"400 × 200 px · "_qs));
    QVERIFY(rig.shown(u"utility.preview"_qs));
    // The spoken form of the plan, with the options untouched: same size and same format as the
    // source.
    QCOMPARE(rig.find<QLabel>(u"utility.outputPlan"_qs)->accessibleName(),
        u"400 × 200 px. PNG. Proportions preserved. Fresh metadata."_qs);

    rig.calls.clear();
    rig.find<QAbstractButton>(u"utility.clear"_qs)->click();
    QCOMPARE(rig.calls, QStringList({u"play(buttonPress)"_qs}));
    QVERIFY(rig.shown(u"utility.empty"_qs));
    QCOMPARE(rig.find<RetroButton>(u"utility.choose"_qs)->text(), u"Choose image"_qs);
}

void tst_UtilityDrawerModule::optionsFollowTheGuards()
{
    Rig rig;
    rig.chooseImage(rig.image(u"photo.png"_qs));
    rig.calls.clear();

    auto *format = rig.find<QComboBox>(u"utility.format"_qs);
    format->setCurrentIndex(1);
    // The module listens to activated, which setCurrentIndex does not emit, so the signal a user's
    // choice would send is added by hand.
    Q_EMIT format->activated(1);
    QCOMPARE(rig.controller.options().format, UtilityImageFormat::jpeg);
    QCOMPARE(rig.calls, QStringList({u"play(buttonPress)"_qs}));
    QVERIFY(rig.shown(u"utility.jpegQuality"_qs));

    // The slider stores each step and plays once when the change is done.
    rig.calls.clear();
    // Moves the slider one step as a key press would, without a drag, so the change is done at
    // once and gives a single cue.
    rig.find<QSlider>(u"utility.jpegQuality"_qs)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(rig.controller.options().jpegQuality, 0.9);
    QCOMPARE(rig.calls, QStringList({u"play(buttonPress)"_qs}));
    QCOMPARE(rig.find<QLabel>(u"utility.jpegQualityValue"_qs)->text(), u"90%"_qs);

    auto *mode = rig.find<QComboBox>(u"utility.resizeMode"_qs);
    // Only the signal is sent: the module goes by the index it carries. The fourth entry is the
    // one that brings up the field for a custom edge.
    Q_EMIT mode->activated(3);
    QVERIFY(rig.shown(u"utility.longEdge"_qs));
    auto *field = rig.find<QLineEdit>(u"utility.longEdge"_qs);
    QCOMPARE(field->text(), u"1600"_qs);
    field->setText(u"abc"_qs);
    // Bad text is stored as 0 rather than ignored, so the old 1600 cannot be exported while the
    // field shows something else.
    QCOMPARE(rig.controller.options().customLongEdge, 0);
    QVERIFY(rig.shown(u"utility.validation"_qs));
    QVERIFY(!rig.find<QWidget>(u"utility.export"_qs)->isEnabled());
    field->setText(u" 100 "_qs);
    QCOMPARE(rig.controller.options().customLongEdge, 100);
    QVERIFY(!rig.shown(u"utility.validation"_qs));
    // The blanks are dropped and 100 is used: 400 shrinks to 100, a quarter, so 200 becomes 50.
    QCOMPARE(rig.find<QLabel>(u"utility.outputPlan"_qs)->accessibleName(),
        u"100 × 50 px. JPEG. Proportions preserved. Fresh metadata."_qs);

    // With a panel up, option writes are dropped and play nothing.
    rig.find<QAbstractButton>(u"utility.export"_qs)->click();
    QVERIFY(rig.module->panelIsOpen());
    rig.calls.clear();
    auto *enlarge = rig.find<QCheckBox>(u"utility.allowEnlarging"_qs);
    enlarge->setChecked(true);
    QVERIFY(!rig.controller.options().allowEnlarging);
    // The box was really toggled, so the module has to set it back to match the option, and do so
    // without a cue.
    QVERIFY(!enlarge->isChecked());
    QVERIFY(rig.calls.isEmpty());
    rig.presenter->answer(std::nullopt);
    QCOMPARE(rig.calls, QStringList({u"play(panelClose)"_qs}));

    rig.calls.clear();
    // The same change as before the answer; with the panel gone it is stored and heard.
    enlarge->setChecked(true);
    QVERIFY(rig.controller.options().allowEnlarging);
    QCOMPARE(rig.calls, QStringList({u"play(toggle)"_qs}));
}

void tst_UtilityDrawerModule::savingShowsTheNewCopy()
{
    Rig rig;
    rig.chooseImage(rig.image(u"photo.png"_qs));
    rig.calls.clear();
    rig.find<QAbstractButton>(u"utility.export"_qs)->click();
    // The source's base name, then "-plenk", then the extension, so the suggestion differs from
    // the source's own name.
    QCOMPARE(rig.presenter->suggested, u"photo-plenk.png"_qs);
    const QString out = rig.dir.filePath(u"copy.png"_qs);
    rig.presenter->answer(QUrl::fromLocalFile(out));
    QTRY_VERIFY(!rig.module->panelIsOpen());
    QCOMPARE(rig.calls, QStringList({u"play(panelOpen)"_qs, u"play(success)"_qs}));
    QVERIFY(rig.shown(u"utility.success"_qs));
    // Only the beginning is compared; the text after the dimensions is left open.
    QVERIFY(rig.find<QWidget>(u"utility.success"_qs)
                ->accessibleName()
                .startsWith(u"Your new copy. copy.png. 400 × 200 px. "_qs));
    QVERIFY(QFile::exists(out));

    // Saving there again is refused by the controller: its message, no success.
    rig.calls.clear();
    rig.find<QAbstractButton>(u"utility.export"_qs)->click();
    rig.presenter->answer(QUrl::fromLocalFile(out));
    QTRY_VERIFY(!rig.module->panelIsOpen());
    // The panel opened, but neither success nor the close cue follows, since nothing was saved and
    // nothing was cancelled.
    QCOMPARE(rig.calls, QStringList({u"play(panelOpen)"_qs}));
    QVERIFY(rig.shown(u"utility.error"_qs));
    QVERIFY(!rig.shown(u"utility.success"_qs));

    // A new copy, then any option change removes the panel.
    rig.find<QAbstractButton>(u"utility.export"_qs)->click();
    // A name not used before, as the controller has just refused one that exists.
    rig.presenter->answer(QUrl::fromLocalFile(rig.dir.filePath(u"second.png"_qs)));
    QTRY_VERIFY(rig.shown(u"utility.success"_qs));
    // The panel describes a copy made with the previous options, so it must not stay beside new
    // ones.
    Q_EMIT rig.find<QComboBox>(u"utility.resizeMode"_qs)->activated(1);
    QVERIFY(!rig.shown(u"utility.success"_qs));
}

// A desktop of dark text on light grey must not show through a dark Space.
void tst_UtilityDrawerModule::checkBoxTakesTheSpacesColours()
{
    // Kept so the application's palette, which all tests share, can be put back.
    const QPalette desktop = QApplication::palette();
    // QPalette works out a full set of colours from this light button colour, with dark text. It
    // is set before the rig so the module is built under it.
    QApplication::setPalette(QPalette(QColor(u"#efefef"_qs)));
    Rig rig;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(SpacePreset::midnightDesk));
    environment.attachTo(rig.module.get());
    auto *box = rig.find<QCheckBox>(u"utility.allowEnlarging"_qs);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The contents rectangle leaves out the box's indicator, so its colours cannot be mistaken for
    // the text's.
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const QColor shown = test::drawnTextColour(box, text);
    // Restored before the check, because a failing QVERIFY2 returns at once and would leave the
    // changed palette to later tests.
    QApplication::setPalette(desktop);
    QVERIFY2(test::nearColour(shown, PlenkPalette::forSpace(SpacePreset::midnightDesk).ink), qPrintable(shown.name()));
}

// Supplies main() with a QApplication, which widgets need. The include below brings in the moc
// output for the Q_OBJECT class defined in this source file.
QTEST_MAIN(tst_UtilityDrawerModule)
#include "tst_utilitydrawermodule.moc"
