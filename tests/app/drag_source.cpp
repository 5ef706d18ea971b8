// Another X client to drag files from: a window that starts a drag of the
// files named on its command line when pressed, as a file manager would.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {}

protected:
    // Drawn means mapped: the test may press now.
    void paintEvent(QPaintEvent*) override {
        if (!shown_) {
            shown_ = true;
            std::puts("shown");
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if ((event->buttons() & Qt::LeftButton) == 0 ||
            (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        auto data = std::make_unique<QMimeData>();
        data->setUrls(files_);
        // Owned by the window until Qt's drag manager takes it: the target
        // asks for the data after exec has returned, and the manager deletes
        // the drag once it has been answered.
        auto* drag = new QDrag(this);  // NOLINT(cppcoreguidelines-owning-memory)
        drag->setMimeData(data.release());
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> files_;
    QPoint pressed_;
    bool shown_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QList<QUrl> files;
    for (const QString& path : QApplication::arguments().mid(1)) {
        files << QUrl::fromLocalFile(path);
    }
    DragSource source(files);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setGeometry(0, 0, 100, 100);
    source.show();
    return QApplication::exec();
}
