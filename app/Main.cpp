#include "app/Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/accessible_names.h"
#include "app/application_title.h"
#include "app/caption_fit.h"
#include "app/failure_report.h"
#include "app/hot_spot.h"
#include "app/open_paths.h"
#include "app/window_placement.h"
#include "base/version.h"

namespace skarvo {
namespace {

constexpr const char* CancelledReason = "cancelled before it was converted";

// A control's name and place; for a group box's child, relative to the area
// inside the frame and below the caption, which the style and font decide.
struct Placement {
    QWidget* Control;
    const char* Name;
    const QGroupBox* Box;
    QRect Rect;
};

// "ship.png: reason". The list shows the folder, so neither the file nor one
// that its reason names (the sprite) needs it.
QString FailureLine(const Failure& failure) {
    const std::filesystem::path path(failure.Path);
    std::string reason = failure.Reason;
    if (const std::string folder = path.parent_path().string() + "/";
        path.has_parent_path() && reason.starts_with(folder)) {
        reason.erase(0, folder.size());
    }
    return QString::fromStdString(path.filename().string() + ": " + reason);
}

// The design's group boxes hold their controls with the margins of the
// styles it was made for. A style with wider margins (Adwaita's) gets boxes
// as much larger as it needs, the boxes to their right moved along, and
// Convert and the client area with them; at other styles nothing moves.
void GrowToHoldTheirContents(const std::initializer_list<QGroupBox*>& row, QPushButton& lastInRow,
                             QWidget& clientArea) {
    const int designHeight = (*row.begin())->height();
    int shift = 0;
    int height = designHeight;
    for (QGroupBox* box : row) {
        const QRect contents = box->contentsRect();
        // The margins right of and below the contents, as the style has them.
        const QSize margins(box->width() - 1 - contents.right(), box->height() - 1 - contents.bottom());
        QSize needed = box->size();
        for (const QWidget* control : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = control->geometry();
            needed = needed.expandedTo(QSize(place.right() + 1, place.bottom() + 1) + margins);
        }
        box->move(box->x() + shift, box->y());
        shift += needed.width() - box->width();
        box->resize(needed.width(), box->height());
        height = std::max(height, needed.height());
    }
    // One height for the row, as in the design.
    for (QGroupBox* box : row) {
        box->resize(box->width(), height);
    }
    lastInRow.move(lastInRow.x() + shift, lastInRow.y() + height - designHeight);
    clientArea.resize(clientArea.width() + shift, clientArea.height() + height - designHeight);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    // Before the layout, which fits the captions with their mnemonics.
    NameForAccessibility(*this);
    BuildLayout();
    for (QRadioButton* button : {&BitmaskButton, &AlphaButton, &SolidButton}) {
        connect(button, &QRadioButton::clicked, this, &TForm1::MaskChange);
        button->installEventFilter(this);
    }
    connect(&ConvertButton, &QPushButton::clicked, this, &TForm1::ConvertButtonClick);
    ConvertButton.installEventFilter(this);
    // Only a group's checked button is a tab stop; the arrow keys move among
    // its buttons. Tab into a group lands on its choice.
    for (QRadioButton* button : {&AssemblyButton, &BinaryButton, &CSourceButton, &Mode16Button, &Mode32Button,
                                 &Mode64Button, &BitmaskButton, &AlphaButton, &SolidButton}) {
        const auto tabStop = [button](bool checked) {
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabStop(button->isChecked());
        connect(button, &QAbstractButton::toggled, button, tabStop);
    }
    cancelKey_.setEnabled(false);
    connect(&cancelKey_, &QShortcut::activated, this, &TForm1::CancelBatch);
    connect(&DirTree, &FolderTree::FolderSelected, this, &TForm1::DirTreeChange);
    connect(&Files, &FileList::FolderChanged, &PathBar, &FolderPathBar::ShowFolder);
    connect(&Files, &FileList::SelectionChangeEnded, this, &TForm1::UpdateConvert);
    connect(&Files, &FileList::FolderChanged, this, &TForm1::UpdateConvert);
    connect(&StatusBar, &BatchStatusBar::NotConvertedFilesAsked, this, &TForm1::ShowNotConverted);
    connect(&StatusBar, &BatchStatusBar::OpenFolderAsked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(batchFolder_))));
    });
    // The name is checked as it is typed, and as the output and the selection change.
    connect(&nameCheck_, &NameFieldCheck::Changed, this, &TForm1::UpdateConvert);
    connect(&NameEdit, &QLineEdit::textChanged, &nameCheck_, &NameFieldCheck::Check);
    connect(&Files, &FileList::SelectionChangeEnded, &nameCheck_, &NameFieldCheck::Check);
    connect(&Files, &FileList::FolderChanged, &nameCheck_, &NameFieldCheck::Check);
    for (QRadioButton* format : {&AssemblyButton, &BinaryButton, &CSourceButton}) {
        connect(format, &QRadioButton::toggled, &nameCheck_, &NameFieldCheck::Check);
    }
    // Return in a field converts, as in a dialog whose default button Convert is.
    ConvertButton.setDefault(true);
    for (QLineEdit* field : {&NameEdit, &XOEdit, &YOEdit}) {
        connect(field, &QLineEdit::returnPressed, &ConvertButton, &QPushButton::click);
    }
    connect(&PathBar, &FolderPathBar::FolderChosen, this, [this](const std::string& folder) {
        if (batch_ != nullptr) return;
        try {
            OpenInWindow(*this, RequestFor({folder}));
        } catch (const std::exception& error) {
            QMessageBox::critical(this, ApplicationTitle(), QString::fromStdString(error.what()));
        }
    });
    connect(&Files, &FileList::SelectionStateChanged, this, &TForm1::FilesSelectItem);
    connect(&Files, &FileList::SelectionChangeEnded, this, &TForm1::ShowPreview);
    connect(&previewLoader_, &PreviewLoader::Decoded, this, &TForm1::PreviewDecoded, Qt::QueuedConnection);
    // The preview follows every option, also those added later, as Convert would take it.
    for (const QGroupBox* box : ClientArea.findChildren<QGroupBox*>()) {
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            connect(button, &QAbstractButton::toggled, this, &TForm1::RequestPreview);
        }
        for (QLineEdit* field : box->findChildren<QLineEdit*>()) {
            connect(field, &QLineEdit::textChanged, this, &TForm1::RequestPreview);
        }
        for (QComboBox* choice : box->findChildren<QComboBox*>()) {
            connect(choice, &QComboBox::currentIndexChanged, this, &TForm1::RequestPreview);
        }
        for (QSpinBox* number : box->findChildren<QSpinBox*>()) {
            connect(number, &QSpinBox::valueChanged, this, &TForm1::RequestPreview);
        }
    }
    for (QLineEdit* field : {&XOEdit, &YOEdit}) {
        connect(field, &QLineEdit::textChanged, this, &TForm1::MarkOriginFields);
    }
    connect(&Img, &SpritePreview::PixelClicked, this, &TForm1::PreviewClicked);
    connect(&Img, &SpritePreview::UndoRequested, this, &TForm1::UndoPreviewClick);
    connect(&Img, &SpritePreview::DetailWanted, this, [this](const QRect& pixels) {
        previewDetail_ = pixels;
        RequestPreview();
    });
    FormCreate();
}

// The controls are destroyed one by one after this body; a focused mask
// button or the list must not call back into the window while they go.
TForm1::~TForm1() {
    // Waits for the files in progress, which finish whole.
    batch_.reset();
    // The scroll area would delete the client area, which the window owns.
    if (scroller_ != nullptr) {
        scroller_->takeWidget();
    }
    ConvertButton.removeEventFilter(this);
    for (QRadioButton* button : {&BitmaskButton, &AlphaButton, &SolidButton}) {
        button->removeEventFilter(this);
    }
    disconnect(&Files, nullptr, this, nullptr);
    disconnect(&DirTree, nullptr, this, nullptr);
    FormDestroy();
}

void TForm1::BuildLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Skarvo sprite converter v%1").arg(QLatin1String(Version)));
    ClientArea.setObjectName(QStringLiteral("ClientArea"));
    ClientArea.setGeometry(0, 0, 992, 368);
    Panel1.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1.setLineWidth(1);
    BinaryButton.setChecked(true);
    Mode32Button.setChecked(true);
    AlphaButton.setChecked(true);
    RLECheck.setChecked(true);
    DitherBox.addItem(tr("No dithering"));
    for (const auto& entry : DitherKindWords) DitherBox.addItem(tr(entry.Caption));
    DitherBox.setToolTip(tr("How Mode 16 and Mode 32 show colours they cannot hold"));
    for (QLineEdit* size : {&FrameWidthEdit, &FrameHeightEdit}) {
        size->setValidator(&frameSizes_);
        size->setToolTip(tr("The width and height of a sheet's frames; blank converts the image whole"));
    }

    const Placement placements[] = {
        {&DirTree, "DirTree", nullptr, {8, 8, 288, 271}},
        {&Files, "Files", nullptr, {304, 8, 400, 271}},
        {&Panel1, "Panel1", nullptr, {712, 8, 272, 271}},
        {&Img, "Img", nullptr, {1, 1, 270, 269}},
        {&GroupBox2, "GroupBox2", nullptr, {8, 282, 105, 80}},
        {&AssemblyButton, "AssemblyButton", &GroupBox2, {6, 2, 71, 19}},
        {&BinaryButton, "BinaryButton", &GroupBox2, {6, 20, 53, 19}},
        {&SepBox, "SepBox", &GroupBox2, {6, 38, 78, 19}},
        {&CSourceButton, "CSourceButton", &GroupBox2, {6, 56, 80, 19}},
        {&GroupBox1, "GroupBox1", nullptr, {120, 282, 161, 80}},
        {&Mode16Button, "Mode16Button", &GroupBox1, {6, 2, 139, 19}},
        {&Mode32Button, "Mode32Button", &GroupBox1, {6, 20, 133, 19}},
        {&Mode64Button, "Mode64Button", &GroupBox1, {6, 38, 131, 19}},
        {&DitherBox, "DitherBox", &GroupBox1, {6, 58, 139, 22}},
        {&GroupBox3, "GroupBox3", nullptr, {288, 282, 97, 80}},
        {&BitmaskButton, "BitmaskButton", &GroupBox3, {6, 2, 62, 19}},
        {&AlphaButton, "AlphaButton", &GroupBox3, {6, 20, 51, 19}},
        {&SolidButton, "SolidButton", &GroupBox3, {6, 38, 46, 19}},
        {&GroupBox5, "GroupBox5", nullptr, {392, 282, 145, 80}},
        {&RLECheck, "RLECheck", &GroupBox5, {6, 2, 110, 19}},
        {&ShadowCheck, "ShadowCheck", &GroupBox5, {6, 20, 86, 19}},
        {&FrameLabel, "FrameLabel", &GroupBox5, {8, 41, 46, 15}},
        {&FrameWidthEdit, "FrameWidthEdit", &GroupBox5, {56, 38, 34, 21}},
        {&FrameByLabel, "FrameByLabel", &GroupBox5, {92, 41, 10, 15}},
        {&FrameHeightEdit, "FrameHeightEdit", &GroupBox5, {104, 38, 34, 21}},
        {&SkipEmptyCheck, "SkipEmptyCheck", &GroupBox5, {6, 60, 130, 19}},
        {&GroupBox4, "GroupBox4", nullptr, {544, 282, 336, 80}},
        {&Label5, "Label5", &GroupBox4, {8, 4, 196, 15}},
        {&NameEdit, "NameEdit", &GroupBox4, {213, 0, 113, 23}},
        {&Label6, "Label6", &GroupBox4, {8, 32, 102, 15}},
        {&XOEdit, "XOEdit", &GroupBox4, {213, 29, 49, 23}},
        {&YOEdit, "YOEdit", &GroupBox4, {277, 29, 49, 23}},
        {&ConvertButton, "ConvertButton", nullptr, {888, 337, 96, 25}},
    };
    for (const Placement& placement : placements) {
        placement.Control->setObjectName(QString::fromLatin1(placement.Name));
        placement.Control->resize(placement.Rect.size());
    }
    // The font decides where a group box's inner area starts, so the
    // children are placed once it is settled.
    FitCaptions(*this);
    for (const Placement& placement : placements) {
        const QPoint origin = placement.Box != nullptr ? placement.Box->contentsRect().topLeft() : QPoint();
        placement.Control->setGeometry(placement.Rect.translated(origin));
    }
    GrowToHoldTheirContents({&GroupBox2, &GroupBox1, &GroupBox3, &GroupBox5, &GroupBox4}, ConvertButton, ClientArea);

    // The design is the smallest layout; more room goes to the tree, the list
    // and the preview, and the controls below them move down with Convert.
    layout_ = std::make_unique<DesignLayout>(ClientArea);
    layout_->Add(DirTree, {0, 0.25, 0, 1});
    layout_->Add(Files, {0.25, 0.45, 0, 1});
    layout_->Add(Panel1, {0.70, 0.30, 0, 1});
    for (QGroupBox* box : {&GroupBox2, &GroupBox1, &GroupBox3, &GroupBox5, &GroupBox4}) {
        layout_->Add(*box, {0, 0, 1, 0});
    }
    layout_->Add(ConvertButton, {1, 0, 1, 0});
    layout_->AddFilling(Img);
    scroller_ = std::make_unique<QScrollArea>(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    // Not a tab stop of its own: Tab goes from control to control, scrolling to each.
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(&ClientArea);
    column_.setContentsMargins(0, 0, 0, 0);
    column_.setSpacing(0);
    column_.addWidget(&PathBar);
    column_.addWidget(scroller_.get(), 1);
    column_.addWidget(&StatusBar);
    resize(ContentSize());

    // Tab follows the screen: the folder's path, the tree, the list, the
    // option groups left to right, each top to bottom, then Convert.
    const std::initializer_list<QWidget*> tabOrder = {
        &PathBar.Box,    &DirTree,      &Files,        &AssemblyButton, &BinaryButton,   &CSourceButton,
        &SepBox,         &Mode16Button, &Mode32Button, &Mode64Button,   &DitherBox,      &BitmaskButton,
        &AlphaButton,    &SolidButton,  &RLECheck,     &ShadowCheck,    &FrameWidthEdit, &FrameHeightEdit,
        &SkipEmptyCheck, &NameEdit,     &XOEdit,       &YOEdit,         &ConvertButton};
    QWidget* previous = nullptr;
    for (QWidget* next : tabOrder) {
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
}

void TForm1::FormCreate() {
    PreviewPicture = std::make_unique<Picture>();
    UpdateConvert();
}

// Convert needs a selection; while a batch runs it is the way to cancel.
void TForm1::UpdateConvert() {
    ConvertButton.setEnabled(batch_ != nullptr || (Files.selectionModel()->hasSelection() && !nameCheck_.Refuses()));
}

// Closing drops the files not yet converted: the user says whether to stop.
void TForm1::closeEvent(QCloseEvent* event) {
    if (batch_ != nullptr) {
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, ApplicationTitle(),
                                  tr("%1 of %2 files are converted. Stop the batch and close the window?")
                                      .arg(batchEnded_)
                                      .arg(batchFailures_.size()),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The batch may have ended while the question was open.
        if (answer != QMessageBox::Yes && batch_ != nullptr) {
            event->ignore();
            return;
        }
        CancelBatch();
    }
    QWidget::closeEvent(event);
}

void TForm1::FormDestroy() { PreviewPicture.reset(); }

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* desktop = screen()) {
            FitToScreen();
            if (keptPlace_.isEmpty() || !restoreGeometry(keptPlace_)) {
                move(CentredOnScreen(desktop->availableGeometry(), size()));
            }
        }
    }
    QWidget::showEvent(event);
}

QSize TForm1::ContentSize() const {
    return {ClientArea.minimumWidth(),
            ClientArea.minimumHeight() + PathBar.sizeHint().height() + StatusBar.minimumHeight()};
}

// The design's size is the smallest the window takes. Where the screen's
// available area cannot hold that, the window takes the room there is and
// its content scrolls, so that every control can be reached.
void TForm1::FitToScreen() {
    const QSize room = screen()->availableGeometry().size() - (frameGeometry().size() - size());
    const QSize content = ContentSize();
    if (content.width() <= room.width() && content.height() <= room.height()) {
        // Its size now that the style has settled the path bar's height.
        setMinimumSize(content);
        resize(content);
        return;
    }
    // A scroll bar along one side takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QSize fitted = content;
    if (fitted.width() > room.width()) {
        fitted = QSize(room.width(), fitted.height() + bar);
    }
    if (fitted.height() > room.height()) {
        fitted = QSize(std::min(content.width() + bar, room.width()), room.height());
    }
    setMinimumSize(fitted.boundedTo(room));
    resize(fitted.boundedTo(room));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool maskButton = watched == &BitmaskButton || watched == &AlphaButton || watched == &SolidButton;
    if (maskButton && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        MaskChange();
    }
    // Return and Enter press a focused Convert, as Space does; a key held
    // down presses it once.
    if (watched == &ConvertButton && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat()) {
                ConvertButton.click();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The check mark of ShadowCheck is left alone: it counts again once Alpha is
// chosen again.
void TForm1::MaskChange() { ShadowCheck.setEnabled(AlphaButton.isChecked()); }

ConversionSettings TForm1::TakeSettings() const {
    ConversionSettings settings;
    settings.ColourChoice = Mode16Button.isChecked()   ? ColourMode::Mode16
                            : Mode32Button.isChecked() ? ColourMode::Mode32
                                                       : ColourMode::Mode64;
    settings.MaskChoice = BitmaskButton.isChecked() ? MaskType::Bitmask
                          : AlphaButton.isChecked() ? MaskType::Alpha
                                                    : MaskType::Solid;
    settings.BinaryOutput = BinaryButton.isChecked();
    settings.CSource = CSourceButton.isChecked();
    settings.UnderscoreSeparator = SepBox.isChecked();
    settings.RLECompression = RLECheck.isChecked();
    settings.ShadowEnabled = ShadowCheck.isEnabled() && ShadowCheck.isChecked();
    settings.SpriteName = NameEdit.text().toStdString();
    settings.XOriginText = XOEdit.text().toStdString();
    settings.YOriginText = YOEdit.text().toStdString();
    if (const int dither = DitherBox.currentIndex(); dither > 0) settings.Dither = DitherKindWords[dither - 1].Choice;
    // Blank is 0: no frames that way.
    settings.FrameWidth = FrameWidthEdit.text().toInt();
    settings.FrameHeight = FrameHeightEdit.text().toInt();
    settings.SkipEmptyFrames = SkipEmptyCheck.isChecked();
    return settings;
}

// Every selected row with the same settings, converted beside the window.
// Meanwhile the options, the folder and the selection stay as they were at the
// click, and Convert cancels. A file that fails is noted and skipped; the
// failures are shown at the end.
void TForm1::ConvertButtonClick() {
    if (batch_ != nullptr) {
        // The second click of a double click is not a Cancel.
        if (batchStarted_.elapsed() >= QApplication::doubleClickInterval()) {
            CancelBatch();
        }
        return;
    }
    std::vector<std::string> files;
    batchNames_.clear();
    const int rows = Files.topLevelItemCount();
    for (int row = 0; row < rows; ++row) {
        if (const QTreeWidgetItem* item = Files.topLevelItem(row); item->isSelected()) {
            files.push_back(Files.PathOf(item));
            batchNames_ << item->text(0);
        }
    }
    if (files.empty()) {
        return;
    }
    batchFailures_.assign(files.size(), std::nullopt);
    batchEnded_ = 0;
    batchDone_ = 0;
    batchCancelled_ = false;
    batchFolder_ = Files.Folder();
    batch_ = std::make_unique<BatchConversion>(std::move(files), TakeSettings());
    connect(batch_.get(), &BatchConversion::FileEnded, this, &TForm1::BatchFileEnded, Qt::QueuedConnection);
    batchStarted_.start();
    LockForBatch(true);
    ShowBatchProgress();
    StatusBar.Started(static_cast<int>(batchFailures_.size()));
    batch_->Start();
}

void TForm1::CancelBatch() {
    if (batch_ != nullptr && !batchCancelled_) {
        batchCancelled_ = true;
        batch_->Cancel();
        ShowBatchProgress();
    }
}

// Clicks and keys on the locked controls are dropped, not kept for later.
void TForm1::LockForBatch(bool locked) {
    for (QWidget* control : std::initializer_list<QWidget*>{&PathBar, &DirTree, &GroupBox1, &GroupBox2, &GroupBox3,
                                                            &GroupBox4, &GroupBox5}) {
        control->setEnabled(!locked);
    }
    // The list and the preview stay in use: other files can be looked at
    // meanwhile. The batch keeps the files it was given.
    cancelKey_.setEnabled(locked);
    if (locked) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        ConvertButton.setText(tr("&Convert"));
    }
}

void TForm1::ShowBatchProgress() {
    const QString text = batchCancelled_ ? tr("Stopping %1/%2") : tr("Cancel %1/%2");
    ConvertButton.setText(text.arg(batchDone_).arg(batchFailures_.size()));
}

void TForm1::BatchFileEnded(int file, BatchConversion::Outcome outcome, const Failure& failure) {
    std::optional<Failure>& failed = batchFailures_[static_cast<std::size_t>(file)];
    if (outcome == BatchConversion::Outcome::Cancelled) {
        failed = Failure{failure.Path, CancelledReason};
    } else {
        ++batchDone_;
        if (outcome == BatchConversion::Outcome::Failed) {
            failed = failure;
        }
    }
    ++batchEnded_;
    if (outcome != BatchConversion::Outcome::Cancelled) {
        StatusBar.FileEnded(batchDone_, batchNames_.value(file));
    }
    if (static_cast<std::size_t>(batchEnded_) < batchFailures_.size()) {
        ShowBatchProgress();
        return;
    }
    // Every file has ended: the threads are done with their last signal.
    batch_.reset();
    lastFailures_.clear();
    for (std::optional<Failure>& notConverted : batchFailures_) {
        if (notConverted) {
            lastFailures_.push_back(std::move(*notConverted));
        }
    }
    LockForBatch(false);
    UpdateConvert();
    const int selected = static_cast<int>(batchFailures_.size());
    const int failedCount = static_cast<int>(std::count_if(
        lastFailures_.begin(), lastFailures_.end(), [](const Failure& f) { return f.Reason != CancelledReason; }));
    const int converted = selected - static_cast<int>(lastFailures_.size());
    if (batchCancelled_) {
        StatusBar.Cancelled(converted, selected - converted);
    } else {
        StatusBar.Finished(converted, failedCount, static_cast<double>(batchStarted_.elapsed()) / 1000.0);
    }
    // A dialog only for what failed; what a cancel left is listed on request.
    if (failedCount > 0) {
        ReportFailures(selected, false);
    }
    emit BatchEnded();
}

// One box for the whole batch, the failures in list order; none when all went
// well. With cancelled, the files that a cancel left too.
void TForm1::ReportFailures(int selectedCount, bool cancelled) {
    QStringList lines;
    for (const Failure& failure : lastFailures_) {
        if (cancelled || failure.Reason != CancelledReason) {
            lines << FailureLine(failure);
        }
    }
    if (lines.isEmpty()) {
        return;
    }
    const QString summary =
        cancelled ? tr("The batch was cancelled: %1 of the %2 selected files were not converted:")
                        .arg(lines.size())
                        .arg(selectedCount)
        : selectedCount == 1
            ? tr("The selected file could not be converted:")
            : tr("%1 of the %2 selected files could not be converted:").arg(lines.size()).arg(selectedCount);
    FailureReport report(summary, lines.join(u'\n'), this);
    report.exec();
}

void TForm1::ShowNotConverted() {
    if (batch_ == nullptr) {
        ReportFailures(static_cast<int>(batchFailures_.size()), true);
    }
}

void TForm1::DirTreeChange(const std::string& folder) {
    try {
        Files.SetFolder(folder);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, ApplicationTitle(), QString::fromStdString(error.what()));
    }
}

// Of the rows that one action selects, only the last would stay in sight:
// it alone is drawn, once the action has been reported in full, so that
// selecting many large pictures at once decodes one of them.
void TForm1::FilesSelectItem(QTreeWidgetItem* item, bool selected) {
    if (selected) {
        previewItem_ = item;
    }
}

// The newly selected file is converted beside the window; the area shows
// the previous file until the new one is ready.
void TForm1::ShowPreview() {
    const QTreeWidgetItem* item = std::exchange(previewItem_, nullptr);
    if (item == nullptr) {
        return;
    }
    previewPath_ = Files.PathOf(item);
    previewNew_ = true;
    previewFrame_ = 0;
    previewDetail_ = {};
    clickUndo_.clear();
    previewSent_.reset();
    SendPreviewRequest();
}

// Changes that come together (a click sets both fields) make one request.
void TForm1::RequestPreview() {
    if (previewPath_.empty() || previewQueued_) {
        return;
    }
    previewQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            previewQueued_ = false;
            SendPreviewRequest();
        },
        Qt::QueuedConnection);
}

void TForm1::SendPreviewRequest() {
    try {
        PreviewRequest request{previewPath_, TakeSettings(), previewFrame_, previewDetail_};
        if (previewSent_) {
            PreviewRequest moved = *previewSent_;
            moved.Settings.XOriginText = request.Settings.XOriginText;
            moved.Settings.YOriginText = request.Settings.YOriginText;
            if (moved.Path == request.Path && moved.Settings == request.Settings && moved.Frame == request.Frame &&
                moved.Detail == request.Detail) {
                previewSent_ = std::move(request);
                MovePreviewOrigin();
                return;
            }
        }
        previewLoader_.Request(++previewRequest_, request.Path, request.Settings, request.Frame, request.Detail);
        previewSent_ = std::move(request);
    } catch (...) {
        // The preview is for looking only; whatever was drawn stays.
    }
}

// The sprite's pixels stay: only the crosshair moves. A picture still being
// converted takes the new origin when it comes.
void TForm1::MovePreviewOrigin() {
    if (previewNew_ || !Img.HasPicture()) {
        return;
    }
    *PreviewPicture = PreviewPicture->WithOrigin(previewSent_->Settings);
    Img.ShowPicture(std::make_shared<const Picture>(*PreviewPicture));
    emit PreviewShown();
}

void TForm1::PreviewDecoded(int request, const Picture& picture, const QString& failure) {
    if (request != previewRequest_) {
        return;
    }
    const QString name = QString::fromStdString(std::filesystem::path(previewPath_).filename().string());
    if (picture.IsEmpty()) {
        Img.ShowMessage(failure);
        Img.setToolTip(name);
    } else {
        // The hot spot may have moved since the request, without one of its own.
        *PreviewPicture = previewSent_ ? picture.WithOrigin(previewSent_->Settings) : picture;
        auto shown = std::make_shared<const Picture>(*PreviewPicture);
        if (std::exchange(previewNew_, false)) {
            Img.ShowNewPicture(std::move(shown));
        } else {
            Img.ShowPicture(std::move(shown));
        }
        previewFrame_ = picture.Frame();
        if (previewSent_) {
            previewSent_->Frame = previewFrame_;  // clamped to the sheet
        }
        Img.setToolTip(tr("%1 \u2014 %2 \u00d7 %3 pixels").arg(name).arg(picture.Width()).arg(picture.Height()));
    }
    emit PreviewShown();
}

// The pixel clicked becomes the hot spot; on a sheet's source, its frame
// becomes the one shown.
void TForm1::PreviewClicked(const QPoint& pixel, std::optional<int64_t> frame) {
    // The options stay as they were while a batch runs.
    if (batch_ != nullptr) {
        return;
    }
    clickUndo_.push_back({XOEdit.text(), YOEdit.text(), previewFrame_});
    if (frame) {
        previewFrame_ = *frame;
    }
    XOEdit.setText(QString::number(pixel.x()));
    YOEdit.setText(QString::number(pixel.y()));
    RequestPreview();
}

void TForm1::UndoPreviewClick() {
    if (clickUndo_.empty() || batch_ != nullptr) {
        return;
    }
    const ClickUndo undo = clickUndo_.back();
    clickUndo_.pop_back();
    previewFrame_ = undo.Frame;
    XOEdit.setText(undo.X);
    YOEdit.setText(undo.Y);
    RequestPreview();
}

// A field that does not parse means the centre, by the format's rule: the
// field says so rather than moving the hot spot without a sign.
void TForm1::MarkOriginFields() {
    const bool xParses = OriginTextParses(XOEdit.text().toStdString());
    const bool yParses = OriginTextParses(YOEdit.text().toStdString());
    MarkOriginField(XOEdit, xParses,
                    tr("\u201c%1\u201d is not a number: the centre is used for both X and Y.").arg(XOEdit.text()));
    // Y is not read once X fails, so it is marked only when X parses.
    MarkOriginField(YOEdit, !xParses || yParses,
                    tr("\u201c%1\u201d is not a number: the centre is used for Y.").arg(YOEdit.text()));
}

}  // namespace skarvo
