#pragma once

#include <QImage>

#include <string>

class QPainter;

namespace skarvo {

// The last picture that loaded successfully, with its transparency.
class Picture {
public:
    // Decodes the file (the decoder chosen by its extension). On failure it
    // throws and keeps the previous picture.
    void LoadFromFile(const std::string& path);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool IsEmpty() const { return image_.isNull(); }

    // Unscaled, its alpha composited source-over onto what the surface holds.
    void Draw(QPainter& painter, int x, int y) const;

private:
    QImage image_;
};

}  // namespace skarvo
