#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace skarvo {

// The files that a batch could not convert: a short summary, then every file
// with its reason, one paragraph each, in a text that the user can scroll,
// select and copy, however many and however long the names.
class FailureReport : public QDialog {
    Q_OBJECT

public:
    FailureReport(const QString& summary, const QString& details, QWidget* parent);

    QString Summary() const { return summary_.text(); }
    QString Details() const { return details_.toPlainText(); }

private:
    QVBoxLayout layout_{this};
    QHBoxLayout heading_;
    QLabel icon_;
    QLabel summary_;
    QTextEdit details_;
    QDialogButtonBox buttons_{QDialogButtonBox::Ok};
};

}  // namespace skarvo
