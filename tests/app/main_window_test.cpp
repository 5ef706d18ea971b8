/*
 * Tests the main window, TForm1, from the outside: its starting layout and captions, keyboard
 * focus, the rule that ties the shadow option to the alpha mask, and the settings it hands to a
 * conversion. One table, Defaults, holds the expected controls and feeds both the layout and the
 * caption test, with OptionRowGrowth adjusting it to the style in use. Tests that need a window
 * build their own; those that change HOME or the application's style put it back before comparing.
 * Tests that send key clicks first wait for the window to become active.
 */
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "app/Main.h"
#include "app/caption_fit.h"
#include "app/window_placement.h"
#include "tests/app/window_test_support.h"

using skarvo::ColourMode;
using skarvo::ConversionSettings;
using skarvo::MaskType;
using skarvo::TForm1;

// Qt Test keeps table cells as QVariant values, so a type Qt does not know has to be declared
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(ConversionSettings)
Q_DECLARE_METATYPE(std::function<void(TForm1&)>)

namespace {

// None marks a control without a check mark. Convert carries it too although it is a button, and
// isChecked() is then expected to be false, since only Checked compares as true.
enum class Check { None, Unchecked, Checked };

struct ControlDefault {
    const char* Name;
    // Passed to QObject::inherits, so it needs the namespace where the class has one, and a
    // subclass also passes.
    const char* Kind;
    const char* Parent;
    QRect Rect;  // for a group box's child, inside the frame below the caption
    QString Caption;
    Check State;
};

// Every control as the window is first built.
const ControlDefault Defaults[] = {
    {"DirTree", "skarvo::FolderTree", "ClientArea", {8, 8, 288, 271}, {}, Check::None},
    {"Files", "skarvo::FileList", "ClientArea", {304, 8, 400, 271}, {}, Check::None},
    {"Panel1", "QFrame", "ClientArea", {712, 8, 272, 271}, {}, Check::None},
    {"Img", "skarvo::SpritePreview", "Panel1", {1, 1, 270, 269}, {}, Check::None},
    {"GroupBox2", "QGroupBox", "ClientArea", {8, 282, 105, 80}, "Output format", Check::None},
    {"AssemblyButton", "QRadioButton", "GroupBox2", {6, 2, 71, 19}, "Assembly", Check::Unchecked},
    {"BinaryButton", "QRadioButton", "GroupBox2", {6, 20, 53, 19}, "Binary", Check::Checked},
    {"SepBox", "QCheckBox", "GroupBox2", {6, 38, 78, 19}, "\"_\" Ext.sep.", Check::Unchecked},
    {"GroupBox1", "QGroupBox", "ClientArea", {120, 282, 161, 80}, "Colour mode", Check::None},
    {"Mode16Button", "QRadioButton", "GroupBox1", {6, 2, 139, 19}, "Mode 16 (8 bit Aurora)", Check::Unchecked},
    {"Mode32Button", "QRadioButton", "GroupBox1", {6, 20, 133, 19}, "Mode 32 (16 bit Kelbo)", Check::Checked},
    {"Mode64Button", "QRadioButton", "GroupBox1", {6, 38, 131, 19}, "Mode 64 (32 bit RGB)", Check::Unchecked},
    {"DitherBox", "QComboBox", "GroupBox1", {6, 58, 139, 22}, "No dithering", Check::None},
    {"GroupBox3", "QGroupBox", "ClientArea", {288, 282, 97, 80}, "Mask", Check::None},
    {"BitmaskButton", "QRadioButton", "GroupBox3", {6, 2, 62, 19}, "Bitmask", Check::Unchecked},
    {"AlphaButton", "QRadioButton", "GroupBox3", {6, 20, 51, 19}, "Alpha", Check::Checked},
    {"SolidButton", "QRadioButton", "GroupBox3", {6, 38, 46, 19}, "Solid", Check::Unchecked},
    {"GroupBox5", "QGroupBox", "ClientArea", {392, 282, 145, 80}, "Extras", Check::None},
    {"RLECheck", "QCheckBox", "GroupBox5", {6, 2, 110, 19}, "RLE compression", Check::Checked},
    {"ShadowCheck", "QCheckBox", "GroupBox5", {6, 20, 86, 19}, "Add shadow", Check::Unchecked},
    {"GroupBox4", "QGroupBox", "ClientArea", {544, 282, 336, 80}, "Sprite data", Check::None},
    {"Label5", "QLabel", "GroupBox4", {8, 4, 196, 15}, "Name (ASM only, blank for filename)", Check::None},
    {"NameEdit", "QLineEdit", "GroupBox4", {213, 0, 113, 23}, "", Check::None},
    {"Label6", "QLabel", "GroupBox4", {8, 32, 102, 15}, "Origin (-1 = center)", Check::None},
    {"XOEdit", "QLineEdit", "GroupBox4", {213, 29, 49, 23}, "0", Check::None},
    {"YOEdit", "QLineEdit", "GroupBox4", {277, 29, 49, 23}, "0", Check::None},
    {"ConvertButton", "QPushButton", "ClientArea", {888, 337, 96, 25}, "Convert", Check::None},
    // Below the design's controls, for what the command line also writes:
    // C source and sheets.
    {"CSourceButton", "QRadioButton", "GroupBox2", {6, 56, 80, 19}, "C source", Check::Unchecked},
    {"FrameLabel", "QLabel", "GroupBox5", {8, 41, 46, 15}, "Frames", Check::None},
    {"FrameWidthEdit", "QLineEdit", "GroupBox5", {56, 38, 34, 21}, "", Check::None},
    {"FrameByLabel", "QLabel", "GroupBox5", {92, 41, 10, 15}, "\u00d7", Check::None},
    {"FrameHeightEdit", "QLineEdit", "GroupBox5", {104, 38, 34, 21}, "", Check::None},
    {"SkipEmptyCheck", "QCheckBox", "GroupBox5", {6, 60, 130, 19}, "Skip empty frames", Check::Unchecked},
};

// The option row grows by the same amount in every box to hold the rows
// added below the design's, as much as the style's margins need; Convert
// and the window's foot move down with it.
int OptionRowGrowth(const TForm1& form) { return form.GroupBox2.height() - 80; }
// The lowest controls end at 282 + 80 = 362 and the rightmost at 712 + 272 = 984, so 992 x 368
// leaves 8 pixels at the right and 6 below. A growth of 20 gives 992 x 388.
QSize WindowSize(const TForm1& form) { return {992, 368 + OptionRowGrowth(form)}; }

// As shown: a mnemonic's "&" is not.
QString CaptionOf(const QWidget& control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return QString(button->text()).remove(u'&');
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        return edit->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
        return QString(box->title()).remove(u'&');
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        return combo->currentText();
    }
    return {};
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void WindowStartsAtTheDesignAndGrows();
    void ControlsStartAtTheirDefaults();
    void CaptionsShowInFull();
    void TabOrderFollowsTheLayout();
    void RadioButtonsAreExclusiveWithinTheirGroupOnly();
    void ShadowFollowsAlphaAndKeepsItsCheckMark();
    void FocusOnAMaskButtonAppliesTheShadowRule();
    void ArrowKeysAmongMaskButtonsApplyTheShadowRule();
    void ClosingWithTheFocusOnAMaskButton();
    void SettingsComeFromTheControls_data();
    void SettingsComeFromTheControls();
    void CentredWithItsTopLeftOnTheScreen_data();
    void CentredWithItsTopLeftOnTheScreen();
    void ShownOnASmallScreenItsTopLeftStaysOnIt();
    void OnASmallScreenTheContentScrolls();
    void HomeIsOfferedOnlyWhenItExists();
    void ReturnAndEnterPressAFocusedConvert_data();
    void ReturnAndEnterPressAFocusedConvert();
    void TabIntoAnOptionGroupLandsOnItsChoice();
    void AnEmptyFileListShowsItsFocus();
    void NoStyleClipsAControl_data();
    void NoStyleClipsAControl();
};

// The window had a fixed size: on a large screen it could not grow.
void MainWindowTest::WindowStartsAtTheDesignAndGrows() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Skarvo sprite converter v1.05"));
    // Room for the added rows, and the window still fits an 800 x 600 screen's height.
    QVERIFY(OptionRowGrowth(form) >= 18 && OptionRowGrowth(form) <= 40);
    QVERIFY(form.PreviewPicture != nullptr);
    QVERIFY(form.PreviewPicture->IsEmpty());
    // The design is the smallest size; it grows without bound (shown growing under X).
    QCOMPARE(form.ClientArea.minimumSize(), WindowSize(form));
    // The path bar and the status bar stand outside ClientArea, so their heights come on top of
    // the content's.
    QCOMPARE(form.size(), WindowSize(form) + QSize(0, form.PathBar.sizeHint().height() + form.StatusBar.height()));
    QVERIFY(form.maximumWidth() > 4000 && form.maximumHeight() > 4000);
}

void MainWindowTest::ControlsStartAtTheirDefaults() {
    TForm1 form;
    for (const ControlDefault& expected : Defaults) {
        const QString name = QString::fromLatin1(expected.Name);
        const auto* control = form.findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, expected.Name);
        QVERIFY2(control->inherits(expected.Kind), expected.Name);
        const QWidget* parent = control->parentWidget();
        QCOMPARE(parent->objectName(), QString::fromLatin1(expected.Parent));
        QRect rect = expected.Rect;
        if (qobject_cast<const QGroupBox*>(control) != nullptr) {
            // A group box keeps its top and grows downwards: with a growth of 20 it is 100 high.
            // Convert keeps its size and moves from y 337 to 357.
            rect.setHeight(rect.height() + OptionRowGrowth(form));
        } else if (control == &form.ConvertButton) {
            rect.translate(0, OptionRowGrowth(form));
        }
        if (const auto* box = qobject_cast<const QGroupBox*>(parent)) {
            // The table counts from the inside of the frame, geometry() from the box's corner.
            // With contents starting at (3, 18), AssemblyButton's (6, 2) becomes (9, 20).
            rect.translate(box->contentsRect().topLeft());
            // DitherBox ends 80 below the contents' top, so the growth has to give back at least
            // the height that frame and caption take. NameEdit ends at 326 in a box 336 wide,
            // which leaves 10 pixels for both side margins.
            QVERIFY2(box->contentsRect().contains(rect), expected.Name);
        }
        QCOMPARE(control->geometry(), rect);
        QCOMPARE(CaptionOf(*control), expected.Caption);
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            QCOMPARE(button->isChecked(), expected.State == Check::Checked);
        }
        // Convert waits for a selection.
        QVERIFY2(control->isEnabled() == (control != &form.ConvertButton), expected.Name);
    }
    QCOMPARE(form.Files.topLevelItemCount(), 0);
    QVERIFY(form.Files.Folder().empty());
    QVERIFY(form.DirTree.selectedItems().isEmpty());
    QVERIFY(form.DirTree.topLevelItemCount() >= 1);
    QCOMPARE(form.DirTree.topLevelItem(0)->text(0), QStringLiteral("/"));
    for (int i = 0; i < form.DirTree.topLevelItemCount(); ++i) {
        QVERIFY(!form.DirTree.topLevelItem(i)->isExpanded());
        QCOMPARE(form.DirTree.topLevelItem(i)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }
    QVERIFY(!form.Img.HasPicture());
    QVERIFY(form.Img.Message().isEmpty());
}

void MainWindowTest::CaptionsShowInFull() {
    TForm1 form;
    for (const ControlDefault& expected : Defaults) {
        const auto* control = form.findChild<QWidget*>(QString::fromLatin1(expected.Name));
        QVERIFY2(skarvo::CaptionFits(*control), expected.Name);
    }
}

void MainWindowTest::TabOrderFollowsTheLayout() {
    TForm1 form;
    // Tab went tree, list, Convert, Output format, Mask, Sprite data, Extras, Colour mode.
    const QStringList expected = {"ConvertButton", "PathBox",       "DirTree",      "Files",        "AssemblyButton",
                                  "BinaryButton",  "SepBox",        "Mode16Button", "Mode32Button", "Mode64Button",
                                  "DitherBox",     "BitmaskButton", "AlphaButton",  "SolidButton",  "RLECheck",
                                  "ShadowCheck",   "NameEdit",      "XOEdit",       "YOEdit"};
    // The focus chain is a ring that also holds widgets such as viewports and scroll bars, so only
    // the listed names are kept, each at its first appearance. A control missing from the list,
    // such as CSourceButton, is passed over without failing the test.
    QStringList chain;
    // The walk starts and ends at Convert, which is why the expected list names it first although
    // it follows YOEdit in the ring. It is disabled here, but the chain holds disabled widgets as
    // well.
    QWidget* widget = &form.ConvertButton;
    do {
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != &form.ConvertButton);
    QCOMPARE(chain, expected);
}

void MainWindowTest::RadioButtonsAreExclusiveWithinTheirGroupOnly() {
    TForm1 form;
    const QList<QList<QRadioButton*>> groups = {{&form.AssemblyButton, &form.BinaryButton},
                                                {&form.Mode16Button, &form.Mode32Button, &form.Mode64Button},
                                                {&form.BitmaskButton, &form.AlphaButton, &form.SolidButton}};
    // Each group ends with its last button chosen. BinaryButton is then followed by six clicks in
    // the other groups and has to stay checked, which shows that the groups do not affect one
    // another.
    for (const auto& group : groups) {
        for (QRadioButton* chosen : group) {
            chosen->click();
            for (QRadioButton* button : group) {
                QCOMPARE(button->isChecked(), button == chosen);
            }
        }
    }
    // The last click of each group stands.
    QVERIFY(form.BinaryButton.isChecked());
    QVERIFY(form.Mode64Button.isChecked());
    QVERIFY(form.SolidButton.isChecked());
}

void MainWindowTest::ShadowFollowsAlphaAndKeepsItsCheckMark() {
    TForm1 form;
    QVERIFY(form.ShadowCheck.isEnabled());
    form.ShadowCheck.click();
    QVERIFY(form.TakeSettings().ShadowEnabled);

    for (QRadioButton* other : {&form.BitmaskButton, &form.SolidButton}) {
        other->click();
        QVERIFY(!form.ShadowCheck.isEnabled());
        QVERIFY(form.ShadowCheck.isChecked());
        // The mark stays but the setting is off: TakeSettings cannot go by isChecked() alone, as a
        // disabled option must not take effect.
        QVERIFY(!form.TakeSettings().ShadowEnabled);

        form.AlphaButton.click();
        QVERIFY(form.ShadowCheck.isEnabled());
        QVERIFY(form.ShadowCheck.isChecked());
        QVERIFY(form.TakeSettings().ShadowEnabled);
    }
}

void MainWindowTest::FocusOnAMaskButtonAppliesTheShadowRule() {
    TForm1 form;
    // Checked without a click: only the focus events can bring the rule in.
    form.SolidButton.setChecked(true);
    // setChecked() does not emit clicked(), so the option is still enabled although Solid is
    // checked.
    QVERIFY(form.ShadowCheck.isEnabled());
    QFocusEvent focusIn(QEvent::FocusIn);
    // sendEvent delivers the event before it returns, so neither a visible window nor an event
    // loop is needed.
    QApplication::sendEvent(&form.SolidButton, &focusIn);
    QVERIFY(!form.ShadowCheck.isEnabled());

    form.AlphaButton.setChecked(true);
    QFocusEvent focusOut(QEvent::FocusOut);
    // The event goes to a button that is not checked: the rule has to follow the checked button,
    // Alpha, and not the one that received the event.
    QApplication::sendEvent(&form.BitmaskButton, &focusOut);
    QVERIFY(form.ShadowCheck.isEnabled());
}

void MainWindowTest::ArrowKeysAmongMaskButtonsApplyTheShadowRule() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.AlphaButton.setFocus();
    // An arrow key moves the focus and checks the button it lands on: Down goes from Alpha to
    // Solid, Up goes back.
    QTest::keyClick(&form.AlphaButton, Qt::Key_Down);
    QVERIFY(form.SolidButton.isChecked());
    QVERIFY(!form.ShadowCheck.isEnabled());
    QTest::keyClick(&form.SolidButton, Qt::Key_Up);
    QVERIFY(form.AlphaButton.isChecked());
    QVERIFY(form.ShadowCheck.isEnabled());
}

// The focus-lost event of a mask button came while the window's controls were
// being destroyed, and the shadow rule touched one already gone.
void MainWindowTest::ClosingWithTheFocusOnAMaskButton() {
    auto form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->SolidButton.setFocus();
    // Without the focus on the button, destroying the window would send it no focus-lost event and
    // the test would show nothing.
    QVERIFY(form->SolidButton.hasFocus());
    // Nothing is compared after this: the test passes if the destructor gets through without a
    // crash.
    form.reset();
}

void MainWindowTest::SettingsComeFromTheControls_data() {
    QTest::addColumn<std::function<void(TForm1&)>>("change");
    QTest::addColumn<ConversionSettings>("expected");

    const ConversionSettings defaults{ColourMode::Mode32, MaskType::Alpha, true, false, true, false, "", "0", "0"};
    QTest::newRow("defaults") << std::function<void(TForm1&)>([](TForm1&) {}) << defaults;

    // The last flag, the shadow, stays false although ShadowCheck is clicked: Bitmask has disabled
    // it by then, and click() does nothing on a disabled button.
    ConversionSettings everyOther{ColourMode::Mode16, MaskType::Bitmask, false, true, false, false, "ship", "-1", "12"};
    QTest::newRow("every option changed") << std::function<void(TForm1&)>([](TForm1& form) {
        form.Mode16Button.click();
        form.BitmaskButton.click();
        form.AssemblyButton.click();
        form.SepBox.click();
        form.RLECheck.click();
        form.ShadowCheck.click();
        form.NameEdit.setText("ship");
        form.XOEdit.setText("-1");
        form.YOEdit.setText("12");
    }) << everyOther;

    ConversionSettings solid = defaults;
    solid.ColourChoice = ColourMode::Mode64;
    solid.MaskChoice = MaskType::Solid;
    QTest::newRow("mode 64, solid") << std::function<void(TForm1&)>([](TForm1& form) {
        form.Mode64Button.click();
        form.SolidButton.click();
    }) << solid;

    // The list offers the table mapping, then each kind of the option's table.
    for (int kind = 0; kind < 3; ++kind) {
        ConversionSettings dithered = defaults;
        dithered.Dither = skarvo::DitherKindWords[kind].Choice;
        // kind is captured by value because the action runs later, in the test itself, when this
        // loop is over.
        QTest::newRow(skarvo::DitherKindWords[kind].Caption) << std::function<void(TForm1&)>([kind](TForm1& form) {
            // Index 0 is the entry that comes before the kinds, so kind 0 is at index 1 and kind 2
            // at index 3.
            form.DitherBox.setCurrentIndex(kind + 1);
            // A mismatch here returns from the lambda only; the failure is recorded, and the test
            // goes on to its own comparisons.
            QCOMPARE(form.DitherBox.currentText(), QString::fromLatin1(skarvo::DitherKindWords[kind].Caption));
        }) << dithered;
    }

    ConversionSettings shadow = defaults;
    shadow.ShadowEnabled = true;
    QTest::newRow("shadow with alpha") << std::function<void(TForm1&)>([](TForm1& form) { form.ShadowCheck.click(); })
                                       << shadow;

    ConversionSettings text = defaults;
    // The UTF-8 bytes of ærø and a space: the trailing space stays, since the text is passed on
    // untrimmed.
    text.SpriteName = "\xc3\xa6r\xc3\xb8 ";
    text.XOriginText = " 0x10";
    text.YOriginText = "";
    QTest::newRow("text as typed, UTF-8") << std::function<void(TForm1&)>([](TForm1& form) {
        form.NameEdit.setText(QStringLiteral("ærø "));
        form.XOEdit.setText(" 0x10");
        form.YOEdit.clear();
    }) << text;

    ConversionSettings sheet = defaults;
    // Choosing C source clears Binary, as the two share a group, so BinaryOutput has to turn false
    // when CSource turns true.
    sheet.BinaryOutput = false;
    sheet.CSource = true;
    sheet.FrameWidth = 16;
    sheet.FrameHeight = 24;
    sheet.SkipEmptyFrames = true;
    QTest::newRow("C source, a sheet") << std::function<void(TForm1&)>([](TForm1& form) {
        form.CSourceButton.click();
        form.FrameWidthEdit.setText("16");
        form.FrameHeightEdit.setText("24");
        form.SkipEmptyCheck.click();
    }) << sheet;
}

void MainWindowTest::SettingsComeFromTheControls() {
    QFETCH(std::function<void(TForm1&)>, change);
    QFETCH(ConversionSettings, expected);
    TForm1 form;
    change(form);
    const ConversionSettings settings = form.TakeSettings();
    // Compared member by member, so a failure points at the setting. A setting added later needs a
    // comparison of its own here, or a wrong value passes unnoticed.
    QCOMPARE(settings.ColourChoice, expected.ColourChoice);
    QCOMPARE(settings.MaskChoice, expected.MaskChoice);
    QCOMPARE(settings.BinaryOutput, expected.BinaryOutput);
    QCOMPARE(settings.UnderscoreSeparator, expected.UnderscoreSeparator);
    QCOMPARE(settings.RLECompression, expected.RLECompression);
    QCOMPARE(settings.ShadowEnabled, expected.ShadowEnabled);
    QCOMPARE(QString::fromStdString(settings.SpriteName), QString::fromStdString(expected.SpriteName));
    QCOMPARE(QString::fromStdString(settings.XOriginText), QString::fromStdString(expected.XOriginText));
    QCOMPARE(QString::fromStdString(settings.YOriginText), QString::fromStdString(expected.YOriginText));
    QCOMPARE(settings.Dither, expected.Dither);
    QCOMPARE(skarvo::FormatOf(settings), skarvo::FormatOf(expected));
    QCOMPARE(settings.FrameWidth, expected.FrameWidth);
    QCOMPARE(settings.FrameHeight, expected.FrameHeight);
    QCOMPARE(settings.SkipEmptyFrames, expected.SkipEmptyFrames);
}

void MainWindowTest::CentredWithItsTopLeftOnTheScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    // Half the spare room goes on each side: (1920 - 992) / 2 = 464 and (1080 - 368) / 2 = 356.
    QTest::newRow("room to spare") << QRect(0, 0, 1920, 1080) << QPoint(464, 356);
    QTest::newRow("exactly the window") << QRect(0, 0, 992, 368) << QPoint(0, 0);
    // (800 - 992) / 2 is -96, which would hide the left edge, so x is held at 0; y is (600 - 368)
    // / 2 = 116.
    QTest::newRow("narrower: left edge kept") << QRect(0, 0, 800, 600) << QPoint(0, 116);
    QTest::newRow("lower: top edge kept") << QRect(0, 0, 1280, 300) << QPoint(144, 0);
    QTest::newRow("smaller both ways") << QRect(0, 0, 640, 200) << QPoint(0, 0);
    // The limit is the screen's own origin and not 0: x would be 1920 - 96 and is held at 1920,
    // while y is 32 + (568 - 368) / 2 = 132.
    QTest::newRow("second screen, panel on top") << QRect(1920, 32, 800, 568) << QPoint(1920, 132);
}

// A screen smaller than the window put its top-left corner, and with it the
// window's only way to be moved, off the screen.
void MainWindowTest::CentredWithItsTopLeftOnTheScreen() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    QCOMPARE(skarvo::CentredOnScreen(screen, QSize(992, 368)), expected);
}

void MainWindowTest::ShownOnASmallScreenItsTopLeftStaysOnIt() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    // The test platform's screen is narrower than the window's content.
    QVERIFY(screen.width() < form.ClientArea.width());
    QCOMPARE(form.pos(), skarvo::CentredOnScreen(screen, form.size()));
    QVERIFY(screen.contains(form.frameGeometry().topLeft()));
}

// On an 800 x 600 screen Convert, the preview and the Name and Y fields lay
// beyond the right edge, out of reach: now the window takes the screen's
// width and its content scrolls, by mouse and to the focused control.
void MainWindowTest::OnASmallScreenTheContentScrolls() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(form.frameGeometry().width() <= screen.width());
    // frameGeometry() includes the window frame and width() does not; their difference is what the
    // frame takes from the screen's width.
    QCOMPARE(form.width(), screen.width() - (form.frameGeometry().width() - form.width()));
    QVERIFY(form.frameGeometry().height() <= screen.height());
    QCOMPARE(form.ClientArea.width(), 992);
    QVERIFY(form.ClientArea.height() >= WindowSize(form).height());
    auto* scroller = form.findChild<QScrollArea*>();
    QVERIFY(scroller != nullptr);
    QCOMPARE(scroller->geometry(), form.rect().adjusted(0, form.PathBar.height(), 0, -form.StatusBar.height()));
    // The bar reaches exactly the hidden part: a viewport 800 wide leaves 992 - 800 = 192.
    QCOMPARE(scroller->horizontalScrollBar()->maximum(), 992 - scroller->viewport()->width());
    QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
    // The keyboard brings each control it reaches into sight.
    const QRect window = form.rect();
    form.ConvertButton.setEnabled(true);  // as a selection would
    form.YOEdit.setFocus();
    for (QWidget* control : {static_cast<QWidget*>(&form.ConvertButton)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        // mapTo gives the place in the window after scrolling. Convert spans x 888 to 984 in the
        // content, so a window 800 wide shows it only once the content has moved.
        QVERIFY2(window.contains(QRect(control->mapTo(&form, QPoint()), control->size())),
                 qPrintable(control->objectName()));
    }
}

void MainWindowTest::HomeIsOfferedOnlyWhenItExists() {
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir existing;
    // Builds a new window at each call, as the tree's roots follow the HOME that is set when the
    // window is constructed.
    const auto topLevel = [] {
        TForm1 form;
        QStringList names;
        for (int i = 0; i < form.DirTree.topLevelItemCount(); ++i) {
            names << form.DirTree.topLevelItem(i)->text(0);
        }
        return names;
    };
    qputenv("HOME", QFile::encodeName(existing.path()));
    const QStringList withHome = topLevel();
    qputenv("HOME", QFile::encodeName(existing.path() + "/gone"));
    const QStringList withoutHome = topLevel();
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the changed HOME to later tests.
    qputenv("HOME", home);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(withHome, (QStringList{"/", existing.path()}));
    QCOMPARE(withoutHome, QStringList{"/"});
}

void MainWindowTest::ReturnAndEnterPressAFocusedConvert_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // Keypad Enter has a key code of its own and arrives with the keypad modifier, so a check for
    // Return without modifiers would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

// Only Space pressed Convert: Return and Enter did nothing.
void MainWindowTest::ReturnAndEnterPressAFocusedConvert() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Enabled, as by a selection, without starting a batch.
    form.ConvertButton.setEnabled(true);
    form.ConvertButton.setFocus();
    QSignalSpy clicked(&form.ConvertButton, &QPushButton::clicked);
    QTest::keyClick(&form.ConvertButton, static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(clicked.size(), 1);
    // Space is left out because a Qt button clicks on its release, so a repeated press alone would
    // prove nothing.
    if (key != Qt::Key_Space) {
        // A key held down presses once, not again with each repeat.
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        // The event's last argument marks it as an auto-repeat, which a plain keyClick does not
        // produce.
        QApplication::sendEvent(&form.ConvertButton, &repeat);
        QCOMPARE(clicked.size(), 1);
    }
}

// Tab stopped at every radio button, the unchecked first: now a group is one
// stop, its checked button, and the arrow keys choose within it.
void MainWindowTest::TabIntoAnOptionGroupLandsOnItsChoice() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Sends a key to the focused control and returns the name of the control focused afterwards,
    // so the calls below form one walk in which a step starts where the last one ended.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget()->objectName();
    };
    form.Files.setFocus();
    QCOMPARE(press(Qt::Key_Tab), QString("BinaryButton"));
    QCOMPARE(press(Qt::Key_Tab), QString("SepBox"));
    QCOMPARE(press(Qt::Key_Tab), QString("Mode32Button"));
    QCOMPARE(press(Qt::Key_Tab), QString("DitherBox"));
    QCOMPARE(press(Qt::Key_Tab), QString("AlphaButton"));
    // Down moves the choice as well as the focus, so going back into the group later lands on
    // Solid and not on Alpha.
    QCOMPARE(press(Qt::Key_Down), QString("SolidButton"));
    QVERIFY(form.SolidButton.isChecked());
    QCOMPARE(press(Qt::Key_Tab), QString("RLECheck"));
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QString("SolidButton"));
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QString("DitherBox"));
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QString("Mode32Button"));
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QString("SepBox"));
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QString("BinaryButton"));
    QCOMPARE(press(Qt::Key_Up), QString("AssemblyButton"));
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QString("Files"));
    QCOMPARE(press(Qt::Key_Tab), QString("AssemblyButton"));
    form.YOEdit.setFocus();
    QCOMPARE(press(Qt::Key_Tab), QString("PathBox"));  // Convert waits for a selection
    form.ConvertButton.setEnabled(true);
    form.YOEdit.setFocus();
    QCOMPARE(press(Qt::Key_Tab), QString("ConvertButton"));
    QCOMPARE(press(Qt::Key_Tab), QString("PathBox"));
    QCOMPARE(press(Qt::Key_Tab), QString("DirTree"));
    // A click still focuses any button.
    QTest::mouseClick(&form.Mode64Button, Qt::LeftButton);
    QVERIFY(form.Mode64Button.hasFocus() && form.Mode64Button.isChecked());
}

// With no rows there is no current row to show the focus on, and the list
// showed none at all.
void MainWindowTest::AnEmptyFileListShowsItsFocus() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.Files.topLevelItemCount(), 0);
    form.DirTree.setFocus();
    // grab() renders the list into a picture, so the focus is judged by what is drawn. The tree is
    // focused first to get a picture of the list without it.
    const QImage unfocused = form.Files.grab().toImage();
    // Styles show the focus once the keyboard has moved it.
    QTest::keyClick(&form.DirTree, Qt::Key_Tab);
    QVERIFY(form.Files.hasFocus());
    QVERIFY(form.Files.grab().toImage() != unfocused);
    QTest::keyClick(&form.Files, Qt::Key_Tab);
    QVERIFY(!form.Files.hasFocus());
    // Equal pictures show that the earlier difference came from the focus and goes away with it.
    QCOMPARE(form.Files.grab().toImage(), unfocused);
}

void MainWindowTest::NoStyleClipsAControl_data() {
    QTest::addColumn<QString>("style");
    for (const char* style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"}) {
        QTest::newRow(style) << QString::fromLatin1(style);
    }
}

// Adwaita's group boxes have wider margins: the Name and Y fields stood
// beyond their box's edge, cut off by 6 pixels.
void MainWindowTest::NoStyleClipsAControl() {
    QFETCH(QString, style);
    // Kept by name and not by pointer, as setStyle() deletes the style it replaces.
    const QString usual = QApplication::style()->name();
    QStyle* chosen = QStyleFactory::create(style);
    // create() returns null for a style it does not know; stopping here leaves the application's
    // style unchanged.
    QVERIFY2(chosen != nullptr, "the style is not installed: scripts/install-deps test");
    QApplication::setStyle(chosen);
    QStringList clipped;
    QSize size;
    QSize designed;
    {
        // The block ends the window's life before the style is changed back, so the results are
        // copied out of it.
        TForm1 form;
        clipped = skarvo::test::ClippedControls(form);
        size = form.ClientArea.size();
        designed = WindowSize(form);
    }
    // Put back before the comparisons, which return on failure and would otherwise leave this
    // style to later rows.
    QApplication::setStyle(QStyleFactory::create(usual));
    QCOMPARE(clipped, QStringList());
    // These two styles have to keep to the design's size; for the Adwaita rows only clipping is
    // checked, as wider margins may ask for more room.
    if (style == "Fusion" || style == "Windows") {
        QCOMPARE(size, designed);
    }
}

// Creates the QApplication that widgets need before the first window is built. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
