// How long the window takes to list a folder of 5,000 images, and the memory
// the list holds for them. Runs offscreen; prints medians of paired runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/Main.h"

namespace {

constexpr int ImageCount = 5000;
constexpr int Runs = 9;

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir images;
    QTemporaryDir empty;
    // One small picture under 5,000 names, half of them with a sprite beside.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPj/HwADAgH/ivz5OQAAAABJRU5ErkJggg==");
    for (int i = 0; i < ImageCount; ++i) {
        QFile file(images.filePath(QStringLiteral("frame_%1.png").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return 1;
        if (i % 2 == 0) QFile(file.fileName()).copy(images.filePath(QStringLiteral("frame_%1.spr").arg(i)));
    }
    skarvo::TForm1 form;
    form.show();
    QApplication::processEvents();
    const long before = ResidentKilobytes();
    std::vector<double> seconds;
    for (int run = 0; run < Runs; ++run) {
        form.Files.SetFolder(empty.path().toStdString() + "/");
        QElapsedTimer timer;
        timer.start();
        form.Files.SetFolder(images.path().toStdString() + "/");
        // Drawn once, as the user would see it.
        form.Files.repaint();
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    const long after = ResidentKilobytes();
    std::printf("%d images listed: median %.3f s over %d runs (min %.3f, max %.3f)\n", form.Files.topLevelItemCount(),
                Median(seconds), Runs, *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()));
    std::printf("resident memory: %.1f MB for the window with the list, %.1f MB added by listing\n", after / 1024.0,
                (after - before) / 1024.0);
    return 0;
}
