// What a window manager sees of the window: run under a real X server.
#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/Main.h"
#include "app/application_title.h"
#include "app/failure_report.h"
#include "app/window_placement.h"
#include "tests/app/window_test_support.h"

using skarvo::TForm1;

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t* Connection() { return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

// A property of the window as the X server holds it, as bytes.
QByteArray Property(xcb_window_t window, const char* name) {
    xcb_connection_t* connection = Connection();
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return {};
    }
    const ReplyPtr<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                               nullptr),
        &std::free);
    if (!property) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(property.get())),
            xcb_get_property_value_length(property.get())};
}

// The window's top-left corner and size on the root window.
QRect PlaceOnScreen(xcb_window_t window) {
    xcb_connection_t* connection = Connection();
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    if (!geometry) {
        return {};
    }
    const ReplyPtr<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0),
                                        nullptr),
        &std::free);
    if (!place) {
        return {};
    }
    return {place->dst_x, place->dst_y, geometry->width, geometry->height};
}

// A rectangle in Qt's scaled pixels as the X server has it.
QRect Physical(const QRect& rect, qreal scale) {
    return {(rect.topLeft().toPointF() * scale).toPoint(), (rect.size().toSizeF() * scale).toSize()};
}

}  // namespace

class X11WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void WindowManagersSeeOneCaption();
    void TheFailureReportHasTheApplicationTitle();
    void ItsTopLeftIsOnTheScreen();
    void EveryControlCanBeReached();
    void ExtraRoomGoesToTheTreeTheListAndThePreview();
    void TheWindowMaximises();
};

void X11WindowTest::initTestCase() {
    // Started as the program starts, so that what the window manager sees is what users see.
    skarvo::SetApplicationTitle();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

// Qt appended the application's display name: "Skarvo sprite converter v1.05
// — Skarvo sprite converter" in _NET_WM_NAME, which window managers show.
void X11WindowTest::WindowManagersSeeOneCaption() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto window = static_cast<xcb_window_t>(form.winId());
    QCOMPARE(QString::fromUtf8(Property(window, "_NET_WM_NAME")), QStringLiteral("Skarvo sprite converter v1.05"));
    QCOMPARE(QString::fromLatin1(Property(window, "WM_NAME")), QStringLiteral("Skarvo sprite converter v1.05"));
}

void X11WindowTest::TheFailureReportHasTheApplicationTitle() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    skarvo::FailureReport report(QStringLiteral("summary"), QStringLiteral("a.png: reason"), &form);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(QString::fromUtf8(Property(static_cast<xcb_window_t>(report.winId()), "_NET_WM_NAME")),
             QStringLiteral("Skarvo sprite converter"));
}

// Centred on an 800 x 600 screen the window started at x = -96, its left
// edge and the way to move it out of reach.
void X11WindowTest::ItsTopLeftIsOnTheScreen() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect place = PlaceOnScreen(static_cast<xcb_window_t>(form.winId()));
    const QRect screen = form.screen()->availableGeometry();
    QCOMPARE(place,
             Physical(QRect(skarvo::CentredOnScreen(screen, form.size()), form.size()), form.devicePixelRatio()));
    QVERIFY(Physical(screen, form.devicePixelRatio()).contains(place.topLeft()));
}

// Run on several screens. Where the available area holds the window nothing
// changes; where it does not, Convert, the preview and the Name and Y fields
// lay beyond its edge: now the window takes the room there is and every
// control can be scrolled to.
void X11WindowTest::EveryControlCanBeReached() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    const QRect place = PlaceOnScreen(static_cast<xcb_window_t>(form.winId()));
    auto* scroller = form.findChild<QScrollArea*>();
    QCOMPARE(skarvo::test::ClippedControls(form), QStringList());
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE")) {
        // The option row grows only by the rows added below the design's.
        QCOMPARE(form.ClientArea.size(), QSize(992, 368 + form.GroupBox2.height() - 80));
    }
    const QSize whole(form.ClientArea.width(),
                      form.PathBar.height() + form.ClientArea.height() + form.StatusBar.height());
    if (screen.width() >= whole.width() && screen.height() >= whole.height()) {
        QCOMPARE(form.size(), whole);
        QCOMPARE(place.size(), Physical(form.rect(), form.devicePixelRatio()).size());
        QVERIFY(!scroller->horizontalScrollBar()->isVisible() && !scroller->verticalScrollBar()->isVisible());
        QCOMPARE(form.ClientArea.pos(), QPoint(0, 0));
        return;
    }
    QVERIFY(Physical(screen, form.devicePixelRatio()).contains(place));
    QVERIFY(scroller != nullptr);
    for (QWidget* control : form.ClientArea.findChildren<QWidget*>()) {
        // A combo box's list lives in a popup window of its own.
        if (control->window() != &form || !control->isVisibleTo(&form)) continue;
        scroller->ensureWidgetVisible(control, 0, 0);
        QVERIFY2(form.rect().contains(QRect(control->mapTo(&form, QPoint()), control->size())),
                 qPrintable(control->objectName()));
    }
}

// The window had a fixed size: on a large screen it could not grow.
void X11WindowTest::ExtraRoomGoesToTheTreeTheListAndThePreview() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize design = form.size();
    if (form.screen()->availableGeometry().width() < design.width() + 400 ||
        form.screen()->availableGeometry().height() < design.height() + 300) {
        QSKIP("the screen has no room to grow the window");
    }
    const QSize area = form.ClientArea.size();
    const QRect tree = form.DirTree.geometry();
    const QRect list = form.Files.geometry();
    const QRect panel = form.Panel1.geometry();
    const QRect box = form.GroupBox4.geometry();
    const QRect convert = form.ConvertButton.geometry();
    form.resize(design + QSize(400, 300));
    QTRY_COMPARE(form.ClientArea.size(), area + QSize(400, 300));
    // Side by side as before, the room shared out among them.
    QCOMPARE(form.DirTree.geometry(), tree.adjusted(0, 0, 100, 300));
    QCOMPARE(form.Files.geometry(), list.adjusted(100, 0, 280, 300));
    QCOMPARE(form.Panel1.geometry(), panel.adjusted(280, 0, 400, 300));
    QCOMPARE(form.Img.geometry(), form.Panel1.contentsRect());
    // The options keep their size below them; Convert stays in the corner.
    QCOMPARE(form.GroupBox4.geometry(), box.translated(0, 300));
    QCOMPARE(form.ConvertButton.geometry(), convert.translated(400, 300));
    QCOMPARE(skarvo::test::ClippedControls(form), QStringList());
    // And gives it back.
    form.resize(design);
    QTRY_COMPARE(form.ClientArea.size(), area);
    QCOMPARE(form.DirTree.geometry(), tree);
    QCOMPARE(form.ConvertButton.geometry(), convert);
}

// Run under a window manager: the maximise button did nothing.
void X11WindowTest::TheWindowMaximises() {
    if (qEnvironmentVariableIsEmpty("SKARVO_WINDOW_MANAGER")) {
        QSKIP("maximising needs a window manager");
    }
    // Started beside the test: it manages the window only once it runs.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
    QTRY_VERIFY_WITH_TIMEOUT(!Property(root, "_NET_SUPPORTING_WM_CHECK").isEmpty(), 20000);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize area = form.ClientArea.size();
    form.showMaximized();
    const QRect screen = form.screen()->availableGeometry();
    QTRY_VERIFY(form.width() >= screen.width() - 20 && form.height() >= screen.height() - 60);
    QTRY_COMPARE(form.ClientArea.width(), form.width());
    QVERIFY(form.ClientArea.height() > area.height());
    QVERIFY(form.DirTree.width() > 288 && form.Files.width() > 400 && form.Panel1.width() > 272);
}

QTEST_MAIN(X11WindowTest)
#include "x11_window_test.moc"
