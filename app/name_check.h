#pragma once

#include <QObject>
#include <QString>

#include "conversion/conversion_settings.h"

namespace skarvo {

class TForm1;

// What the Name field says about the options: nothing, a warning, or a
// refusal that keeps Convert from starting, with the reason in words.
struct NameVerdict {
    enum class Kind { Fine, Warning, Refused };
    Kind Is = Kind::Fine;
    QString Reason;
};

// The command line's rule for a typed name, and what a name shared by
// several files would do: C files that declare one name clash; assembler
// files only declare it again.
NameVerdict CheckName(const ConversionSettings& settings, int selectedFiles);

// Checks the Name field as it is typed, and as the output and the selection
// change, and says so in place: in the field's colour and tooltip and in the
// status bar.
class NameFieldCheck : public QObject {
    Q_OBJECT

public:
    explicit NameFieldCheck(TForm1& form);

    bool Refuses() const { return verdict_.Is == NameVerdict::Kind::Refused; }
    const NameVerdict& Verdict() const { return verdict_; }

    void Check();

signals:
    void Changed();

private:
    TForm1& form_;
    NameVerdict verdict_;
};

}  // namespace skarvo
