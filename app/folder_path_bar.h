#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <string>
#include <vector>

namespace skarvo {

// The list's folder as a path that can be read, copied and typed over, with
// the last folders shown to choose from.
class FolderPathBar : public QWidget {
    Q_OBJECT

public:
    explicit FolderPathBar(QWidget* parent);

    // Shows folder as the current one.
    void ShowFolder(const std::string& folder);
    // The folders offered, the latest first.
    void SetRecentFolders(const std::vector<std::string>& folders);
    QString Path() const { return path_.currentText(); }

    QHBoxLayout Row{this};
    QLabel Caption;
    QComboBox Box;

signals:
    // A folder chosen from the list, or typed and confirmed with Enter.
    void FolderChosen(const std::string& folder);

private:
    void Choose(int index);

    QComboBox& path_ = Box;
    std::string shown_;
};

}  // namespace skarvo
