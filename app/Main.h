#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_conversion.h"
#include "app/batch_status_bar.h"
#include "app/design_layout.h"
#include "app/file_list.h"
#include "app/folder_follower.h"
#include "app/folder_path_bar.h"
#include "app/folder_tree.h"
#include "app/name_check.h"
#include "app/picture.h"
#include "app/preview_loader.h"
#include "app/sprite_preview.h"
#include "base/failure_text.h"
#include "base/limits.h"
#include "conversion/option_words.h"
#include "job/conversion_job.h"

namespace skarvo {

// The program's only window: folder tree, file list, preview, the option
// controls and Convert. The controls are declared parents first, so each is
// built after, and destroyed before, the widget that holds it.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The options as the controls stand now.
    ConversionSettings TakeSettings() const;
    // The files that the last Convert could not convert, or did not because
    // it was cancelled, in list order.
    const std::vector<Failure>& LastFailures() const { return lastFailures_; }
    bool BatchRunning() const { return batch_ != nullptr; }
    const NameVerdict& NameCheck() const { return nameCheck_.Verdict(); }
    // A place and size kept from saveGeometry, taken in place of the centre
    // when the window is first shown; ignored when it cannot be read.
    void KeepPlace(const QByteArray& place) { keptPlace_ = place; }

    // The list's folder, above the content.
    FolderPathBar PathBar{this};
    // The window's content; it grows with the window, and scrolls only where
    // the screen cannot hold it.
    QWidget ClientArea{this};
    FolderTree DirTree{&ClientArea};
    FileList Files{&ClientArea};
    QFrame Panel1{&ClientArea};
    SpritePreview Img{&Panel1};
    QGroupBox GroupBox2{tr("Output format"), &ClientArea};
    QRadioButton AssemblyButton{tr(EntryFor(OutputFormatWords, OutputFormat::Asm).Caption), &GroupBox2};
    QRadioButton BinaryButton{tr(EntryFor(OutputFormatWords, OutputFormat::Binary).Caption), &GroupBox2};
    QCheckBox SepBox{tr("\"_\" Ext.sep."), &GroupBox2};
    QRadioButton CSourceButton{tr(EntryFor(OutputFormatWords, OutputFormat::C).Caption), &GroupBox2};
    QGroupBox GroupBox1{tr("Colour mode"), &ClientArea};
    QRadioButton Mode16Button{tr(EntryFor(ColourModeWords, ColourMode::Mode16).Caption), &GroupBox1};
    QRadioButton Mode32Button{tr(EntryFor(ColourModeWords, ColourMode::Mode32).Caption), &GroupBox1};
    QRadioButton Mode64Button{tr(EntryFor(ColourModeWords, ColourMode::Mode64).Caption), &GroupBox1};
    // First the table mapping, then DitherKindWords in their order.
    QComboBox DitherBox{&GroupBox1};
    QGroupBox GroupBox3{tr("Mask"), &ClientArea};
    QRadioButton BitmaskButton{tr(EntryFor(MaskTypeWords, MaskType::Bitmask).Caption), &GroupBox3};
    QRadioButton AlphaButton{tr(EntryFor(MaskTypeWords, MaskType::Alpha).Caption), &GroupBox3};
    QRadioButton SolidButton{tr(EntryFor(MaskTypeWords, MaskType::Solid).Caption), &GroupBox3};
    QGroupBox GroupBox5{tr("Extras"), &ClientArea};
    QCheckBox RLECheck{tr("RLE compression"), &GroupBox5};
    QCheckBox ShadowCheck{tr("Add shadow"), &GroupBox5};
    // A sheet: the size of its frames, blank for an image converted whole.
    QLabel FrameLabel{tr("Frames"), &GroupBox5};
    QLineEdit FrameWidthEdit{&GroupBox5};
    QLabel FrameByLabel{QStringLiteral("\u00d7"), &GroupBox5};
    QLineEdit FrameHeightEdit{&GroupBox5};
    QCheckBox SkipEmptyCheck{tr("Skip empty frames"), &GroupBox5};
    QGroupBox GroupBox4{tr("Sprite data"), &ClientArea};
    QLabel Label5{tr("Name (ASM only, blank for filename)"), &GroupBox4};
    QLineEdit NameEdit{&GroupBox4};
    QLabel Label6{tr("Origin (-1 = center)"), &GroupBox4};
    QLineEdit XOEdit{QStringLiteral("0"), &GroupBox4};
    QLineEdit YOEdit{QStringLiteral("0"), &GroupBox4};
    QPushButton ConvertButton{tr("Convert"), &ClientArea};
    // What a batch is doing and what it did, below the content.
    BatchStatusBar StatusBar{this};
    // The last picture that the preview converted; lives from FormCreate to FormDestroy.
    std::unique_ptr<Picture> PreviewPicture;

signals:
    // A batch has ended and its failures have been shown.
    void BatchEnded();
    // The preview shows the file last selected, converted with the options
    // as they stand, or why it cannot.
    void PreviewShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void FitToScreen();
    // The design with the path above it: the first size and the smallest.
    QSize ContentSize() const;
    void FormCreate();
    void FormDestroy();
    void DirTreeChange(const std::string& folder);
    void FilesSelectItem(QTreeWidgetItem* item, bool selected);
    void ShowPreview();
    void RequestPreview();
    void SendPreviewRequest();
    void MovePreviewOrigin();
    void PreviewDecoded(int request, const Picture& picture, const QString& failure);
    void PreviewClicked(const QPoint& pixel, std::optional<int64_t> frame);
    void UndoPreviewClick();
    void MarkOriginFields();
    void MaskChange();
    void ConvertButtonClick();
    void CancelBatch();
    void LockForBatch(bool locked);
    void ShowBatchProgress();
    void BatchFileEnded(int file, BatchConversion::Outcome outcome, const Failure& failure);
    void ReportFailures(int selectedCount, bool cancelled);
    void ShowNotConverted();
    void UpdateConvert();

    // The batch in progress; its files' failures by their place in the batch.
    std::unique_ptr<BatchConversion> batch_;
    std::vector<std::optional<Failure>> batchFailures_;
    int batchEnded_ = 0;
    int batchDone_ = 0;  // converted or failed, not cancelled
    bool batchCancelled_ = false;
    std::string batchFolder_;
    QStringList batchNames_;
    QElapsedTimer batchStarted_;
    QShortcut cancelKey_{QKeySequence(Qt::Key_Escape), this};
    std::vector<Failure> lastFailures_;
    bool centred_ = false;
    QByteArray keptPlace_;
    // Holds ClientArea, and scrolls it on a screen too small for it.
    std::unique_ptr<QScrollArea> scroller_;
    QVBoxLayout column_{this};
    std::unique_ptr<DesignLayout> layout_;
    // The row that the selection change being reported would leave in the preview.
    const QTreeWidgetItem* previewItem_ = nullptr;
    // The preview's latest request; the results of older ones are dropped.
    int previewRequest_ = 0;
    std::string previewPath_;  // the file shown
    bool previewNew_ = false;  // the file changed since the last picture
    bool previewQueued_ = false;
    // A sheet's frame that the sprite view shows: the one last clicked.
    int64_t previewFrame_ = 0;
    // The part of a large picture that a zoomed preview shows at full size.
    QRect previewDetail_;
    // What the preview's latest request converts, the origin as it stands
    // now: a change of the hot spot alone converts nothing.
    struct PreviewRequest {
        std::string Path;
        ConversionSettings Settings;
        int64_t Frame;
        QRect Detail;
    };
    std::optional<PreviewRequest> previewSent_;
    // What the preview's clicks replaced, for Ctrl+Z.
    struct ClickUndo {
        QString X;
        QString Y;
        int64_t Frame;
    };
    std::vector<ClickUndo> clickUndo_;
    QIntValidator frameSizes_{0, 65535};
    // The limits the window's decoding keeps, the one place they are chosen.
    const Limits limits_;
    PreviewLoader previewLoader_{limits_};
    // Last, as they read the controls.
    FolderFollower follower_{*this};
    NameFieldCheck nameCheck_{*this};
};

}  // namespace skarvo
